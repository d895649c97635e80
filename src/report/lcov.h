// The profile's counts as an lcov tracefile, the format genhtml turns into
// an HTML coverage report. Pure: it builds the text from the counts, the
// code bytes and a map of the program's source; the command writes it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One stretch of the code of a source line: the addresses from start up to
// end, end not included. A line may have several (a for loop has its test
// apart from its start).
struct LineStretch {
  uint32_t line;
  uint16_t start;
  uint32_t end;
  // Several lines whose code starts at one address (a function's head and
  // its first statement) share it; only one of them takes its branches.
  bool branches = true;
};

struct SourceFunction {
  std::string name;
  uint32_t line;   // where it begins in the source
  uint16_t entry;  // its first instruction
};

struct SourceFileCode {
  std::string path;  // as genhtml is to read it: absolute
  std::vector<LineStretch> stretches;
  std::vector<SourceFunction> functions;
};

// The tracefile: one record per source file. A line counts as often as its
// most executed instruction ran; every conditional jump in a line gives two
// branches, taken (0) and not taken (1), numbered in the line by the order
// of the jumps; a function counts the runs of its first instruction.
struct Tracefile {
  std::string text;
  uint64_t linesFound, linesHit, branchesFound, branchesHit;  // over all files
};
Tracefile lcovTracefile(const std::string& testName, const std::vector<SourceFileCode>& files);

// With no map of the source: the disassembly of the code that ran, one
// instruction a line, stands in for it. Stretches of code that never ran
// between two that did are listed too, up to kListingGap bytes; a longer
// one is left out, and a line "..." stands in its place.
constexpr uint32_t kListingGap = 256;

struct AddressListing {
  std::string text;  // the listing file, one line per instruction
  SourceFileCode code;
};

// Empty text when nothing has been counted. path: the listing's name for
// the tracefile.
AddressListing addressListing(const std::string& path);
