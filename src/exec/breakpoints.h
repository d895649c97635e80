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
  bool operator==(const BreakpointSet&) const = default;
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
    case regcode::kIsp: return chipIndirect(direct[sfr::SP]);  // the SFR byte in the core model
    case regcode::kPsw: return direct[sfr::PSW];
    case regcode::kIe: return direct[sfr::IE];
    default: return 0;
  }
}

// True when the register of code is a plain direct byte, the one at base
// OR (PSW AND mask): internal RAM and SFR bytes, R0-R7 of the active bank
// (mask picks the bank bits), ACC, B, SP, PSW and IE. The port pins and
// the byte at SP need registerValue. For the reads after every instruction.
bool directRegister(uint8_t code, uint8_t& base, uint8_t& mask);

// The code of a register word ("P0".."P3", "R0".."R7", "SP", "ISP", "PSW",
// "IE"); false for any other word. ACC is a number to the command-line split
// (0ACCh), so its callers take it from the address instead.
bool registerCodeOfWord(std::string_view word, uint8_t& code);

// What the test after every instruction needs, worked out from the
// breakpoint settings: a flag for every address at which an address
// breakpoint or the range stops the run, and for the value breakpoint which
// of the 256 values of its register stop it. Address and range have no side
// effects, so one flag stands for both; a flag per address rather than a
// bit, since a run touches only the flags of the code it runs and a flag is
// one load to test. The value is read last, only when no other condition
// holds: reading port pins in work mode is a pod exchange.
struct BreakPlan {
  BreakpointSet madeFrom;
  bool made;
  bool branch;
  bool value;
  uint8_t watchRegister;
  bool watchDirect;  // the watched register is read as the byte at watchBase OR (PSW AND watchMask)
  uint8_t watchBase;
  uint8_t watchMask;
  bool valueStops[256];
  bool stopsAt[0x10000];
};

// The plan of the current settings, made afresh when they have changed
// since the last call. GO and STEP take it once before they run.
const BreakPlan& currentBreakPlan();

// After an instruction: true when one of the enabled conditions holds for
// the new PC, tested in the order address breakpoints, range, branch, value.
[[gnu::always_inline]] inline bool breakpointMet(const BreakPlan& plan, uint16_t pc) {
  if (plan.stopsAt[pc]) return true;
  if (plan.branch && branchTaken) return true;
  if (!plan.value) return false;
  const uint8_t* direct = target.directSpace;
  const uint8_t value = plan.watchDirect ? direct[plan.watchBase | (direct[sfr::PSW] & plan.watchMask)]
                                         : registerValue(plan.watchRegister);
  return plan.valueStops[value];
}

// No breakpoint set, the value breakpoint on ACC (resetDefaults).
void resetBreakpoints();
