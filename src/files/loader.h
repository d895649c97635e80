// LOAD, XLOAD and LOADD: object files into code or external data memory,
// raw byte files into the model's external data memory.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string_view>

enum class LoadTarget { Code, Data };

// Where a loader's bytes go, and who hears of each: store puts the byte at
// the access address through the access operations, then tells progress
// (the command's, which draws it; null: nobody) the address that follows.
struct LoadSink {
  LoadTarget memory;
  void (*progress)(uint16_t nextAddress);
  void store(uint8_t value) const;
};

// Reads the object file named by fileName, OMF-51 or Intel HEX as its
// content tells, and stores the bytes of its content or data records at
// their addresses, through the access operations. The file must exist (the
// caller has tested it). Reports 35h for every record whose checksum is
// wrong (its bytes are stored, the next records still load) and 34h when
// the file ends before its end record or cannot be read on.
void loadObjectFile(std::string_view fileName, const LoadSink& sink);

// LOAD and XLOAD of a named file: the file test, then a debug file (read
// into the program symbols), or an object file and, for code memory, the
// debug file beside it.
void loadFile(std::string_view name, LoadTarget memory);

// The Intel HEX half of loadObjectFile, from the open file's start. Returns
// whether the loader's line is still open (no error has ended it).
bool loadHexRecords(FILE* file, const LoadSink& sink, std::string_view fileName);


