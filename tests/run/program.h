// Small helpers of the run tests: program bytes straight into code memory.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "target/target.h"

namespace run_test {

inline void placeCode(uint16_t address, std::initializer_list<uint8_t> bytes) {
  for (uint8_t byte : bytes) target.codeMemory[address++] = byte;
}

// A stretch of NOPs (the memory of an earlier test may hold anything).
inline void placeNops(uint16_t address, unsigned count) {
  while (count-- > 0) target.codeMemory[address++] = 0x00;
}

}  // namespace run_test
