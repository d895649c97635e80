// The execution profile: while it is on, GO and STEP count, for every code
// address, how often the instruction there ran, the machine cycles it took
// and how often it jumped. Plain data; the commands read it and write the
// reports and the coverage file.
#pragma once
#include <cstdint>

struct AddressCounts {
  uint64_t executions;
  uint64_t cycles;
  uint64_t jumps;  // executions that loaded the PC (a conditional jump taken)
};

struct ExecutionProfile {
  bool on;
  // Something may have been counted since the last clear: clearing skips
  // the table while it is still clean.
  bool touched;
  AddressCounts counts[65536];
};

extern ExecutionProfile profile;

// Counts one instruction that ran at address. Inline: the profiling loops
// call it after every instruction.
[[gnu::always_inline]] inline void countInstruction(uint16_t address, unsigned cycles, bool jumped) {
  AddressCounts& entry = profile.counts[address];
  ++entry.executions;
  entry.cycles += cycles;
  entry.jumps += jumped;
}

// Every count back to zero; on or off stays.
void clearProfile();
// The counts cleared and the profile off (resetDefaults).
void resetProfile();

// The conditional jumps: JC, JNC, JZ, JNZ, JB, JNB, JBC, CJNE and DJNZ.
constexpr bool isConditionalJump(uint8_t opcode) {
  switch (opcode) {
    case 0x10: case 0x20: case 0x30: case 0x40: case 0x50: case 0x60: case 0x70:
    case 0xB4: case 0xB5: case 0xD5:
      return true;
    default:
      return (opcode >= 0xB6 && opcode <= 0xBF) || (opcode >= 0xD8 && opcode <= 0xDF);
  }
}
