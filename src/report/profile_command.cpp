// PROFILE: switches the execution profile on and off, clears it and lists
// where the cycles went.
#include <cinttypes>
#include <cstdio>
#include <string>

#include "console/errors.h"
#include "console/handlers.h"
#include "console/output.h"
#include "console/params.h"
#include "console/state.h"
#include "console/tokens.h"
#include "dasm/disassembler.h"
#include "exec/profile.h"
#include "report/profile_report.h"
#include "report/program_functions.h"

namespace {

constexpr size_t kListedAddresses = 16;
constexpr size_t kListedFunctions = 10;

// The width is a minimum: a longer number pushes the row out and loses no digits.
std::string countText(uint64_t value, int width) {
  char text[32];
  std::snprintf(text, sizeof text, "%*" PRIu64, width, value);
  return text;
}

// "14.3%", right-aligned in six columns.
std::string shareText(uint64_t part, uint64_t whole) {
  // Works in tenths of a percent, with half of whole added to round: 1 of 7 is (1000 + 3) / 7 =
  // 143, shown as 14.3%. A whole of 0 gives 0.0% and avoids the division.
  const uint64_t tenths = whole == 0 ? 0 : (part * 1000 + whole / 2) / whole;
  char text[32];
  std::snprintf(text, sizeof text, "%4" PRIu64 ".%" PRIu64 "%%", tenths / 10, tenths % 10);
  return text;
}

void writeCountsHeader(const char* what) {
  // The headings end where the columns of writeCountsRow end, at 12, 26 and 33 characters; change
  // the widths in both together.
  writeLabel(std::string("  executions        cycles  share  ") + what);
  newLine();
}

void writeCountsRow(uint64_t executions, uint64_t cycles, uint64_t totalCycles, const std::string& what) {
  // The share is of cycles, not executions, so a slow instruction can outrank one that ran more
  // often.
  writeText(countText(executions, 12) + countText(cycles, 14) + " " + shareText(cycles, totalCycles) + "  " + what);
  newLine();
}

void listProfile() {
  const ProfileTotals totals = profileTotals();
  writeLabel("PROFILE=");
  writeText(std::string(profile.on ? "on" : "off") + "  " + std::to_string(totals.executions) + " instructions, " +
            std::to_string(totals.cycles) + " cycles at " + std::to_string(totals.addresses) + " addresses");
  newLine();
  // With nothing counted, the summary line stands alone and no table headings follow.
  if (totals.executions == 0) return;
  writeCountsHeader("instruction");
  for (uint16_t address : hottestAddresses(kListedAddresses)) {
    const AddressCounts& counts = profile.counts[address];
    uint16_t at = address;
    writeCountsRow(counts.executions, counts.cycles, totals.cycles, instructionLineAt(at));
  }
  // Without known functions only the instruction table is shown. The function shares are also of
  // all cycles counted, so they may add up to less than 100% when code outside the functions ran
  // or the limit cut the list.
  const std::vector<CodeRange> functions = programFunctions();
  if (functions.empty()) return;
  writeCountsHeader("function");
  for (const FunctionCycles& function : hottestFunctions(functions, kListedFunctions))
    writeCountsRow(function.executions, function.cycles, totals.cycles, function.name);
}

}  // namespace

Status handleProfile(const CommandRow&) {
  size_t position = 0;
  const std::string word = leadingWord("PROFILE", position);
  const std::string operand = nextToken(commandLine, position);
  const bool more = !nextToken(commandLine, position).empty();
  // The word and the number of operands are checked before any state changes, so a refused command
  // leaves the profile as it was.
  if (word != "PROFILE" || more) return fail(Error::Syntax);
  if (operand.empty()) {
    listProfile();
  } else if (operand == "ON") {
    // Counts already held are not cleared here, so a new run adds to them; CLEAR is the separate
    // step for a fresh start.
    profile.on = true;
    listProfile();
  } else if (operand == "OFF") {
    // Stops without a listing; the counts stay for a later PROFILE.
    profile.on = false;
  } else if (operand == "CLEAR") {
    clearProfile();
    listProfile();
  } else {
    return fail(Error::Syntax);
  }
  return Status::Done;
}
