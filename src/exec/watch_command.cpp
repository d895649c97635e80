// WATCH: sets, lists and removes the watchpoints.
//
//   WATCH                                    the list
//   WATCH [IRAM|SFR|BIT|XRAM|CODE] a [TO b | LEN n] [READ|WRITE]
//   WATCH REMOVE [n]                         one watchpoint, or all
//
// The line is read without its blanks, as a macro line reaches the handler,
// so both read alike: WATCH XRAM 100 LEN 10 WRITE is XRAM100LEN10WRITE.
#include <algorithm>
#include <string>
#include <string_view>

#include "console/handlers.h"
#include "console/output.h"
#include "console/state.h"
#include "console/symbols.h"
#include "console/tokens.h"
#include "exec/watchpoints.h"

namespace {

// A space word as typed, with the inclusive address bounds that handleWatch holds a range to.
struct SpaceWord {
  const char* word;
  WatchSpace space;
  uint16_t lowest, highest;
};

// spaceOf picks entries by position and handleWatch takes the first as its default, so the order
// must stay. No word begins with another, so the first match is the right one.
constexpr SpaceWord kSpaces[] = {
    {"IRAM", WatchSpace::kIram, 0x00, 0xFF}, {"SFR", WatchSpace::kSfr, 0x80, 0xFF},
    {"BIT", WatchSpace::kBit, 0x00, 0xFF},   {"XRAM", WatchSpace::kXram, 0x0000, 0xFFFF},
    {"CODE", WatchSpace::kCode, 0x0000, 0xFFFF},
};

// Where a program variable of a space lives.
const SpaceWord& spaceOf(MemorySpace space) {
  // Data and Idata variables both lie in internal RAM, the entry returned after the switch.
  switch (space) {
    case MemorySpace::Code: return kSpaces[4];
    case MemorySpace::Xdata: return kSpaces[3];
    case MemorySpace::Bit:
    case MemorySpace::SfrBit: return kSpaces[2];
    case MemorySpace::Sfr: return kSpaces[1];
    case MemorySpace::Data:
    case MemorySpace::Idata: break;
  }
  return kSpaces[0];
}

// Changes text only on a match, so callers can try one word after another on the same string.
bool takeHead(std::string& text, std::string_view head) {
  if (!text.starts_with(head)) return false;
  text.erase(0, head.size());
  return true;
}

bool takeTail(std::string& text, std::string_view tail) {
  if (!text.ends_with(tail)) return false;
  text.erase(text.size() - tail.size());
  return true;
}

void listWatchpoints() {
  if (watchList.count == 0) {
    writeText("No watchpoints");
    newLine();
    return;
  }
  for (int i = 0; i < watchList.count; ++i) {
    writeLabel("Watch " + std::to_string(i + 1) + ": ");
    writeText(watchpointText(watchList.entries[i]));
    newLine();
  }
}

Status removeWatchpoints(const std::string& rest) {
  if (rest.empty()) {
    // Entries past count are ignored, so setting it to zero is enough. Every change of watchList
    // is followed by rebuildWatchPlan.
    watchList.count = 0;
    rebuildWatchPlan();
    return Status::Done;
  }
  uint16_t number = 0;
  if (!isNumber(rest)) return fail(Error::Syntax);
  if (!parseNumberWord(rest, number)) return Status::Failed;
  if (number < 1 || number > watchList.count) return fail(Error::AddressOutOfRange);
  // Closes the gap, so later watchpoints move down a number: after removing 2 of 3, the former
  // third is number 2.
  for (int i = number - 1; i + 1 < watchList.count; ++i) watchList.entries[i] = watchList.entries[i + 1];
  --watchList.count;
  rebuildWatchPlan();
  return Status::Done;
}

}  // namespace

Status handleWatch(const CommandRow&) {
  std::string rest = removeBlanks(commandLine);
  // Drops a comment after a semicolon; without one, find returns npos and the whole line stays.
  rest = rest.substr(0, rest.find(';'));
  if (!takeHead(rest, "WATCH")) return fail(Error::Syntax);
  if (rest.empty()) {
    listWatchpoints();
    return Status::Done;
  }
  if (takeHead(rest, "REMOVE") || takeHead(rest, "CLEAR")) return removeWatchpoints(rest);

  const SpaceWord* space = nullptr;
  for (const SpaceWord& candidate : kSpaces)
    if (takeHead(rest, candidate.word)) {
      space = &candidate;
      break;
    }
  // A program variable named without a space word is watched where it
  // lives, all its bytes.
  const VariableInLine* variable = nullptr;
  if (!space) {
    // Internal RAM unless the line names a variable; the first one named then decides. When a
    // space word was given, variable stays null and a single address is not widened below.
    space = &kSpaces[0];
    if (!variablesInLine().empty()) {
      variable = &variablesInLine().front();
      space = &spaceOf(variable->space);
    }
  }
  uint8_t access = watchaccess::kBoth;
  // The access word must come off before the location is split: XRAM100LEN10WRITE has by now lost
  // XRAM, and loses WRITE here to leave 100LEN10.
  if (takeTail(rest, "READ"))
    access = watchaccess::kRead;
  else if (takeTail(rest, "WRITE"))
    access = watchaccess::kWrite;
  if (space->space == WatchSpace::kCode && access == watchaccess::kWrite) return fail(Error::Syntax);

  if (rest.empty()) return fail(Error::Syntax);
  const LocationOperands operands = splitLocation(rest);
  if (!operands.ok) return Status::Failed;
  // A location with values, without a start, or with TO or LEN but no second operand is refused
  // before readLocation evaluates anything.
  if (operands.withValues || operands.operand1.empty() ||
      (operands.form != RangeForm::Single && operands.operand2.empty()))
    return fail(Error::Syntax);
  Location location;
  if (!readLocation(rest, location)) return Status::Failed;
  int last = location.first;
  if (location.form == RangeForm::To) last = location.second;
  if (location.form == RangeForm::Length) {
    // A length of zero would name no byte at all.
    if (location.second == 0) return fail(Error::Syntax);
    if (!lengthRangeEnd(location.first, location.second, last)) return Status::Failed;
  }
  // Widens only when the address is the variable's own start: a 4-byte variable at 30H gives 30H
  // to 33H, while an address inside it watches one byte. The end is held to the top of the space.
  if (variable && location.form == RangeForm::Single && location.first == variable->address && variable->size > 1)
    last = std::min<int>(location.first + variable->size - 1, space->highest);
  const uint16_t first = location.first;
  // last is still an int here, so it is compared with the bounds before it is narrowed to 16 bits.
  if (last < first || first < space->lowest || last > space->highest) return fail(Error::AddressOutOfRange);

  const Watchpoint watch{space->space, first, static_cast<uint16_t>(last), access};
  // An identical watchpoint counts as done and takes no second entry. Since this comes before the
  // check for a full list, repeating one succeeds even then. Overlapping ranges or another access
  // are entries of their own.
  for (int i = 0; i < watchList.count; ++i) {
    const Watchpoint& w = watchList.entries[i];
    if (w.space == watch.space && w.first == watch.first && w.last == watch.last && w.access == watch.access)
      return Status::Done;
  }
  if (watchList.count == kMaxWatchpoints) return fail(Error::TooManyWatchpoints);
  watchList.entries[watchList.count++] = watch;
  rebuildWatchPlan();
  return Status::Done;
}
