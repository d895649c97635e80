// The profile's rankings: the hottest code addresses, and the hottest
// functions when the program's functions are known. Pure: they read the
// counts and print nothing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct ProfileTotals {
  uint64_t executions;
  uint64_t cycles;
  uint32_t addresses;  // code addresses that ran at least once
};

ProfileTotals profileTotals();

// The addresses that ran, most cycles first (lower address first on a tie),
// at most limit of them.
std::vector<uint16_t> hottestAddresses(size_t limit);

// A function of the program: its name and the code addresses it spans.
struct CodeRange {
  std::string name;
  uint16_t start;
  uint16_t end;  // the last address, inclusive
};

struct FunctionCycles {
  std::string name;
  uint64_t executions;  // instructions run inside the function
  uint64_t cycles;
};

// The functions that ran, most cycles first, at most limit of them. An
// address inside several ranges counts for the first.
std::vector<FunctionCycles> hottestFunctions(const std::vector<CodeRange>& functions, size_t limit);
