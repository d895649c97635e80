// Programs for the chip-model tests: bytes placed at 0100h and run from
// there to their end.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/session.h"
#include "target/target.h"

namespace chip_test {

inline void place(uint16_t address, const std::vector<uint8_t>& bytes) {
  for (uint8_t byte : bytes) target.codeMemory[address++] = byte;
}

inline std::string hex(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%X", value);
  return text;
}

// A fresh session in the model, the program at 0100h with SJMP $ after it,
// run by GO to its end; the machine cycles the run took.
inline uint64_t runProgram(const char* model, const std::vector<uint8_t>& program) {
  korvel_test::startSession();
  korvel_test::output(std::string("CHIP ") + model + "\n");
  place(0x0100, program);
  const uint16_t end = static_cast<uint16_t>(0x0100 + program.size());
  place(end, {0x80, 0xFE});
  const uint64_t before = target.machineCycles;
  korvel_test::output("GO 100 TO " + hex(end) + "\n");
  return target.machineCycles - before;
}

inline uint8_t sfrByte(uint8_t address) { return target.directSpace[address]; }
inline unsigned timer0() { return sfrByte(0x8C) << 8 | sfrByte(0x8A); }
inline unsigned timer1() { return sfrByte(0x8D) << 8 | sfrByte(0x8B); }

}  // namespace chip_test
