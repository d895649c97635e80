// LOAD, XLOAD and LOADD: object files into code or external data memory,
// raw byte files into the model's external data memory.
#pragma once
#include <string_view>

#include "files/object_reader.h"

// LOAD and XLOAD of a named file: the file test, then a debug file (read
// into the program symbols), or an object file and, for code memory, the
// debug file beside it.
void loadFile(std::string_view name, LoadTarget memory);
