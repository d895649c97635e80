// LOAD, XLOAD and LOADD: object files into code or external data memory,
// raw byte files into the model's external data memory.
#pragma once
#include <string_view>

enum class LoadTarget { Code, Data };

// Reads the object file named by fileName and stores the bytes of its
// content records at their offsets, through the access operations. The file
// must exist (the caller has tested it). Reports 35h for every record whose
// checksum is wrong and 34h when the file ends before a module end record.
void loadObjectFile(std::string_view fileName, LoadTarget memory);
