// The compiler's debug file (.cdb) of a program: read beside the object
// file that LOAD brings in, or named by LOAD itself.
#pragma once
#include <string>
#include <string_view>

// The name of the debug file beside an object file: its extension (or the
// end of the name, when it has none) replaced by ".CDB".
std::string debugFileNameBeside(std::string_view objectName);
// Reads the debug file beside objectName when one stands there; silent when
// none does.
void readDebugFileBeside(std::string_view objectName);
// Reads the named debug file into the program symbols, replacing them, and
// tells what was read in one line. A file that cannot be read whole leaves
// no program symbols: one line says where and why, then ERROR 36.
void readDebugFile(std::string_view name);
// Whether the bytes that open a file are those of a debug file: a record
// letter and a colon.
bool looksLikeDebugFile(const char* head, size_t count);
