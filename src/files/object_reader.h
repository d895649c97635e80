// The object-file reader: OMF-51 and Intel HEX files into code or external
// data memory, through the access operations. It prints nothing: the
// bytes go to a sink, and the problems come back with the result.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "console/errors.h"

enum class LoadTarget { Code, Data };

// Something wrong with an object file, and where the reader met it.
struct LoadProblem {
  Error error;
  size_t line = 0;      // the Intel HEX line; 0: the file as a whole
  std::string why;      // for a line of its own before the error; empty: none
  uint16_t address = 0; // the access address the load had reached
};

// Where a loader's bytes go, and who hears of each: store puts the byte at
// the access address through the access operations, then tells progress
// (the command's, which draws it; null: nobody) the address that follows.
// A problem is handed to problem as the reader meets it (null: nobody), so
// that it stands where the progress had got to.
struct LoadSink {
  LoadTarget memory;
  void (*progress)(uint16_t nextAddress);
  void (*problem)(const LoadProblem&) = nullptr;
  void store(uint8_t value) const;
};

// How a load went: every problem met, in order (none: the file loaded whole).
struct LoadResult {
  std::vector<LoadProblem> problems;
  // Keeps the problem, with the address reached, and hands it to the sink.
  void note(const LoadSink& sink, Error error, size_t line = 0, std::string why = {});
};

// Reads the object file named by fileName, OMF-51 or Intel HEX as its
// content tells, and stores the bytes of its content or data records at
// their addresses, through the access operations. Prints nothing. The file
// must exist (the caller has tested it). A record whose checksum is wrong
// is a 35h problem (its bytes are stored, the next records still load); a
// file that ends before its end record, or cannot be read on, is a 34h
// problem that ends the load; a file that cannot be opened, a 30h problem.
LoadResult loadObjectFile(std::string_view fileName, const LoadSink& sink);

// The Intel HEX half of loadObjectFile, from the open file's start: its
// problems go to result (and to the sink's problem).
void loadHexRecords(FILE* file, const LoadSink& sink, LoadResult& result);

// A file of bytes to read (an object file, a raw data file), or null when
// it is no regular file or cannot be opened.
FILE* openByteFile(std::string_view name);
