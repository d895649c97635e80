// The breakpoint set that ends a GO run, and the register codes that name
// the registers a value breakpoint watches and a trace column records.
#pragma once
#include <cstdint>
#include <string_view>

#include "exec/simulator.h"
#include "target/access.h"
#include "target/target.h"

namespace breakflag {
constexpr uint16_t kAddress0 = 0x0001;  // bits 0-3: BR0..BR3
constexpr uint16_t kRange = 0x0010;
constexpr uint16_t kInterrupt = 0x0020;  // BRI: shown and set, never a stop condition
constexpr uint16_t kBranch = 0x0040;
constexpr uint16_t kValue = 0x0080;
constexpr uint16_t kKinds = 0x00FF;  // any of these makes GO test after every instruction
constexpr uint16_t kEqual = 0x0100;
constexpr uint16_t kMore = 0x0200;
constexpr uint16_t kLess = 0x0400;
constexpr uint16_t kComparisons = kEqual | kMore | kLess;
}  // namespace breakflag

constexpr uint16_t kNoAddress = 0xFFFF;

struct BreakpointSet {
  uint16_t breakFlags;
  uint16_t rangeStart;
  uint16_t rangeEnd;
  uint16_t breakAddress[4];
  uint8_t watchValue;
  uint8_t watchRegister;
};

extern BreakpointSet breakpoints;

// Register codes: 00h-7Fh internal RAM, C0h-C3h port pins P0-P3, D0h-D7h
// R0-R7 of the active bank, E0h ACC, E1h B, E2h SP, E3h the byte at SP,
// E4h PSW, E5h IE. A code below C0h reads the direct byte at that address.
namespace regcode {
constexpr uint8_t kPort0 = 0xC0, kR0 = 0xD0, kAcc = 0xE0, kB = 0xE1, kSp = 0xE2, kIsp = 0xE3,
                  kPsw = 0xE4, kIe = 0xE5;
}  // namespace regcode

// GO and tracing read these after every instruction: they are inline.
inline uint8_t registerValue(uint8_t code) {
  const uint8_t* direct = target.directSpace;
  if (code < regcode::kPort0) return direct[code];
  if (code <= regcode::kPort0 + 3) return readPortPins(code & 0x03);
  if ((code & 0xF8) == regcode::kR0) return direct[(direct[sfr::PSW] & 0x18) | (code & 0x07)];
  switch (code) {
    case regcode::kAcc: return direct[sfr::ACC];
    case regcode::kB: return direct[sfr::B];
    case regcode::kSp: return direct[sfr::SP];
    case regcode::kIsp: return direct[direct[sfr::SP]];
    case regcode::kPsw: return direct[sfr::PSW];
    case regcode::kIe: return direct[sfr::IE];
    default: return 0;
  }
}

// The code of a register word ("P0".."P3", "R0".."R7", "SP", "ISP", "PSW",
// "IE"); false for any other word. ACC is a number to the command-line split
// (0ACCh), so its callers take it from the address instead.
bool registerCodeOfWord(std::string_view word, uint8_t& code);

// After an instruction: true when one of the enabled conditions holds for
// the new PC, tested in the order address breakpoints, range, branch, value.
[[gnu::always_inline]] inline bool breakpointMet() {
  const BreakpointSet& b = breakpoints;
  const uint16_t flags = b.breakFlags;
  const uint16_t pc = target.pc;
  if (flags & 0x000F) {
    const uint16_t* address = b.breakAddress;
    if (((flags & 0x1) && address[0] == pc) || ((flags & 0x2) && address[1] == pc) ||
        ((flags & 0x4) && address[2] == pc) || ((flags & 0x8) && address[3] == pc))
      return true;
  }
  if ((flags & breakflag::kRange) && b.rangeStart <= pc && pc <= b.rangeEnd) return true;
  if ((flags & breakflag::kBranch) && branchTaken) return true;
  if (flags & breakflag::kValue) {
    const uint8_t value = registerValue(b.watchRegister);
    if ((flags & breakflag::kEqual) && value == b.watchValue) return true;
    if ((flags & breakflag::kMore) && value > b.watchValue) return true;
    if ((flags & breakflag::kLess) && value < b.watchValue) return true;
  }
  return false;
}
