#include "exec/breakpoints.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "console/errors.h"
#include "console/handlers.h"
#include "console/output.h"
#include "console/params.h"
#include "console/state.h"
#include "exec/chip.h"
#include "program/program_symbols.h"

BreakpointSet breakpoints;

namespace {
// made starts false, so the first request builds a plan even if the settings are all zero and
// equal the blank madeFrom.
BreakPlan breakPlan;

void makeBreakPlan() {
  const BreakpointSet& b = breakpoints;
  BreakPlan& plan = breakPlan;
  const auto enabled = [&](uint16_t flag) { return (b.breakFlags & flag) != 0; };
  // Addresses flagged under the previous settings would go on stopping runs without this clearing.
  std::fill(std::begin(plan.stopsAt), std::end(plan.stopsAt), false);
  for (int n = 0; n < 4; ++n)
    if (enabled(static_cast<uint16_t>(breakflag::kAddress0 << n))) plan.stopsAt[b.breakAddress[n]] = true;
  // Both ends belong to the range: 0100h to 01FFh flags 256 addresses. The order test matters
  // because std::fill with a start beyond its end would run out of the array. The + 1 is pointer
  // arithmetic, so an end of FFFFh does not wrap to 0.
  if (enabled(breakflag::kRange) && b.rangeStart <= b.rangeEnd)
    std::fill(plan.stopsAt + b.rangeStart, plan.stopsAt + b.rangeEnd + 1, true);
  plan.branch = enabled(breakflag::kBranch);
  plan.value = enabled(breakflag::kValue);
  plan.watchRegister = b.watchRegister;
  // A false result makes breakpointMet read the register through registerValue instead.
  plan.watchDirect = directRegister(b.watchRegister, plan.watchBase, plan.watchMask);
  // The counter is wider than a byte because a uint8_t would wrap at 255 and never end the loop.
  // Enabled comparisons are joined by OR: MORE and EQUAL with 20h stop on 20h to FFh, and with
  // none enabled no value stops.
  for (unsigned value = 0; value < 256; ++value)
    plan.valueStops[value] = (enabled(breakflag::kEqual) && value == b.watchValue) ||
                             (enabled(breakflag::kMore) && value > b.watchValue) ||
                             (enabled(breakflag::kLess) && value < b.watchValue);
  plan.madeFrom = b;
  plan.made = true;
}
}  // namespace

bool directRegister(uint8_t code, uint8_t& base, uint8_t& mask) {
  // Indexed by code minus kAcc, so the order must follow the register codes. The 0 fills the place
  // of kIsp, which the condition below keeps out because its address changes with SP.
  static constexpr uint8_t kFixedAddress[] = {sfr::ACC, sfr::B, sfr::SP, 0, sfr::PSW, sfr::IE};
  base = 0;
  mask = 0;
  if (code < regcode::kPort0) {
    base = code;
  } else if ((code & 0xF8) == regcode::kR0) {
    // The bank is left to the reader, since the program may switch it during a run: code D3h gives
    // base 03h, and with PSW bits 10h the byte read is 13h.
    base = code & 0x07;
    mask = 0x18;
  } else if (code >= regcode::kAcc && code <= regcode::kIe && code != regcode::kIsp) {
    base = kFixedAddress[code - regcode::kAcc];
  } else {
    return false;
  }
  return true;
}

// The result refers to one static object that a later rebuild overwrites in place. The comparison
// covers the whole set, so even a changed watch value causes a rebuild.
const BreakPlan& currentBreakPlan() {
  if (!breakPlan.made || breakPlan.madeFrom != breakpoints) makeBreakPlan();
  return breakPlan;
}

namespace {

// Of the name of a function and offset in the overview's address entries,
// with one blank before the next entry.
constexpr size_t kNameWidth = 7;

uint16_t addressBit(int n) { return static_cast<uint16_t>(breakflag::kAddress0 << n); }
bool isSet(uint16_t flag) { return (breakpoints.breakFlags & flag) != 0; }
void setFlag(uint16_t flag) { breakpoints.breakFlags |= flag; }
void clearFlag(uint16_t flag) { breakpoints.breakFlags &= static_cast<uint16_t>(~flag); }
// A start of kNoAddress is below no 16-bit end, so setting the start alone is enough to forget a
// range.
bool rangeUsable() { return breakpoints.rangeStart < breakpoints.rangeEnd; }

void writeRangeWords() {
  writeText(hexWordText(breakpoints.rangeStart) + "H TO " + hexWordText(breakpoints.rangeEnd) + "H");
}

// A disabled range that is still remembered appears in parentheses, as that is what ON would bring
// back.
void writeRangeEntry() {
  writeLabel("BRR=");
  if (isSet(breakflag::kRange)) {
    writeRangeWords();
  } else {
    writeText("off");
    if (rangeUsable()) {
      writeText(" (");
      writeRangeWords();
      writeText(")");
    }
  }
}

// The eight columns after a set breakpoint's address: its function and
// offset while the program's symbols are loaded, else blanks.
std::string nameField(uint16_t address) {
  std::string field = programSymbolsLoaded() ? functionOffsetText(address, kNameWidth) : "";
  field.resize(kNameWidth + 1, ' ');
  return field;
}

void writeAddressEntry(int n) {
  writeLabel("BR" + std::to_string(n) + "=");
  uint16_t address = breakpoints.breakAddress[n];
  if (isSet(addressBit(n)))
    writeText(hexWordText(address) + "H " + nameField(address));
  else if (address != kNoAddress)
    writeText("off (" + hexWordText(address) + "H)   ");
  else
    writeText("off           ");
}

void writeOverview() {
  writeLabel("BRB=");
  writeText(isSet(breakflag::kBranch) ? "on   " : "off  ");
  writeLabel("BRI=");
  writeText(isSet(breakflag::kInterrupt) ? "on   " : "off  ");
  writeLabel("BRV=");
  writeText(isSet(breakflag::kValue) ? "on " : "off");
  if (isSet(breakflag::kComparisons)) {
    std::string text = " (i[" + hexByteText(breakpoints.watchRegister) + "H]";
    text += isSet(breakflag::kMore) ? '>' : ' ';
    text += isSet(breakflag::kEqual) ? '=' : ' ';
    text += isSet(breakflag::kLess) ? '<' : ' ';
    text += hexByteText(breakpoints.watchValue) + "H)   ";
    writeText(text);
  } else {
    // As wide as the comparison text above, which keeps BRR= in its column.
    writeSpaces(18);
  }
  writeSpaces(1);
  writeRangeEntry();
  newLine();
  for (int n = 0; n < 4; ++n) writeAddressEntry(n);
  newLine();
}

// BREAK or BR: all kinds at once.
void allBreakpoints(const std::string& word) {
  if (word == "OFF") {
    clearFlag(breakflag::kKinds);
  } else if (word == "REMOVE") {
    // kKinds leaves out the comparison bits, so the value breakpoint keeps its comparisons,
    // register and value even here.
    clearFlag(breakflag::kKinds);
    for (uint16_t& address : breakpoints.breakAddress) address = kNoAddress;
    breakpoints.rangeStart = kNoAddress;
  } else if (word == "ON") {
    // Only kinds with a stored address come back; branch, interrupt and value stay as they are.
    for (int n = 0; n < 4; ++n)
      if (breakpoints.breakAddress[n] != kNoAddress) setFlag(addressBit(n));
    if (rangeUsable()) setFlag(breakflag::kRange);
  }
}

// BR0..BR3.
Status oneBreakpoint(int n, bool withValues) {
  const CommandParameters& p = commandParameters;
  const std::string& word = p.extraWord;
  if (word == "OFF") {
    clearFlag(addressBit(n));
  } else if (word == "ON") {
    if (breakpoints.breakAddress[n] == kNoAddress) return fail(Error::AddressOutOfRange);
    setFlag(addressBit(n));
  } else if (word == "REMOVE") {
    clearFlag(addressBit(n));
    breakpoints.breakAddress[n] = kNoAddress;
  } else if (!word.empty()) {
    // an unknown word sets nothing
  } else if (withValues) {
    if (p.valueCount == 1) {
      breakpoints.breakAddress[n] = p.numbers[0];
      setFlag(addressBit(n));
    }
  } else {
    writeAddressEntry(n);
    newLine();
  }
  return Status::Done;
}

Status rangeBreakpoint(bool withValues) {
  const CommandParameters& p = commandParameters;
  const std::string& word = p.extraWord;
  bool fromAddresses = p.firstGiven && p.secondGiven;
  bool fromValues = withValues && p.valueCount >= 2;
  bool supplied = fromAddresses || fromValues;
  auto takeSupplied = [&] {
    breakpoints.rangeStart = fromAddresses ? p.firstAddress : p.numbers[0];
    breakpoints.rangeEnd = fromAddresses ? p.secondAddress : p.numbers[1];
    setFlag(breakflag::kRange);
  };
  if (word == "OFF") {
    clearFlag(breakflag::kRange);
  } else if (word == "REMOVE") {
    clearFlag(breakflag::kRange);
    breakpoints.rangeStart = kNoAddress;
  } else if (word == "ON") {
    if (supplied)
      takeSupplied();
    else if (rangeUsable())
      setFlag(breakflag::kRange);
    else
      return fail(Error::AddressOutOfRange);
  } else if (!word.empty()) {
    // an unknown word sets nothing
  } else if (supplied) {
    takeSupplied();
  } else {
    writeRangeEntry();
    newLine();
  }
  return Status::Done;
}

// In the chip models the value breakpoint also watches the peripherals'
// SFRs, as the direct bytes they are.
bool chipRegisterOfWord(std::string_view word, uint8_t& code) {
  static constexpr struct {
    std::string_view word;
    uint8_t address;
  } kChipRegisters[] = {{"TL0", sfr::TL0}, {"TH0", sfr::TH0},   {"TL1", sfr::TL1},   {"TH1", sfr::TH1},
                        {"TCON", sfr::TCON}, {"TMOD", sfr::TMOD}, {"SCON", sfr::SCON}, {"SBUF", sfr::SBUF},
                        {"IP", sfr::IP},   {"PCON", sfr::PCON}, {"T2CON", 0xC8},     {"TL2", 0xCC},
                        {"TH2", 0xCD}};
  for (const auto& named : kChipRegisters) {
    if (word == named.word) {
      code = named.address;
      return true;
    }
  }
  return false;
}

void valueBreakpoint() {
  const CommandParameters& p = commandParameters;
  const std::string& word = p.extraWord;
  if (word == "OFF") {
    clearFlag(breakflag::kValue);
  } else if (word == "ON") {
    setFlag(breakflag::kValue);
    if (!isSet(breakflag::kComparisons)) setFlag(breakflag::kEqual);
  }
  if (word == "EQUAL") setFlag(breakflag::kEqual);
  if (word == "MORE") setFlag(breakflag::kMore);
  if (word == "LESS") setFlag(breakflag::kLess);
  uint8_t code = 0;
  if (registerCodeOfWord(word, code)) breakpoints.watchRegister = code;
  if (chipModelActive() && chipRegisterOfWord(word, code)) breakpoints.watchRegister = code;
  if (p.firstGiven) {
    if (p.firstAddress == 0x0ACC)
      breakpoints.watchRegister = regcode::kAcc;
    else if (p.firstAddress < 0x80)
      breakpoints.watchRegister = static_cast<uint8_t>(p.firstAddress);
  }
  if (word == "REMOVE") {
    clearFlag(breakflag::kValue | breakflag::kComparisons);
    breakpoints.watchRegister = regcode::kAcc;
  }
  if (p.valueCount != 0) breakpoints.watchValue = static_cast<uint8_t>(p.numbers[0]);
}

void switchFlag(uint16_t flag) {
  const std::string& word = commandParameters.extraWord;
  if (word == "ON") setFlag(flag);
  if (word == "OFF" || word == "REMOVE") clearFlag(flag);
}

}  // namespace

void resetBreakpoints() {
  breakpoints = BreakpointSet{0, kNoAddress, 0x0000, {kNoAddress, kNoAddress, kNoAddress, kNoAddress},
                              0xFF, regcode::kAcc};
}

bool registerCodeOfWord(std::string_view word, uint8_t& code) {
  // Two-letter names such as SP fail the digit tests and go on to the table. P2 gives C2h and R7
  // gives D7h; code is written only on success.
  if (word.size() == 2 && word[1] >= '0') {
    if (word[0] == 'P' && word[1] <= '3') {
      code = static_cast<uint8_t>(regcode::kPort0 + (word[1] - '0'));
      return true;
    }
    if (word[0] == 'R' && word[1] <= '7') {
      code = static_cast<uint8_t>(regcode::kR0 + (word[1] - '0'));
      return true;
    }
  }
  static constexpr struct {
    std::string_view word;
    uint8_t code;
  } kNamed[] = {{"SP", regcode::kSp}, {"ISP", regcode::kIsp}, {"PSW", regcode::kPsw}, {"IE", regcode::kIe}};
  for (const auto& named : kNamed) {
    if (word == named.word) {
      code = named.code;
      return true;
    }
  }
  return false;
}

Status handleBreak(const CommandRow&) {
  const CommandParameters& p = commandParameters;
  std::string word = p.commandWord;
  bool withValues = !word.empty() && word.back() == '=';
  if (withValues) word.pop_back();
  if (word == "BREAK" || word == "BR") {
    if (p.registerDigit <= 3) {
      return oneBreakpoint(p.registerDigit, withValues);
    } else if (p.registerDigit == 255 && !withValues) {
      if (p.extraWord.empty()) {
        if (screenOutput) writeOverview();
      } else {
        allBreakpoints(p.extraWord);
      }
    }
  } else if (word == "BRR") {
    return rangeBreakpoint(withValues);
  } else if (word == "BRV") {
    valueBreakpoint();
  } else if (word == "BRB") {
    switchFlag(breakflag::kBranch);
  } else if (word == "BRI") {
    switchFlag(breakflag::kInterrupt);
  }
  return Status::Done;
}
