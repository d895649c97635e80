#include "console/dispatch.h"

#include <cstring>

#include "console/errors.h"
#include "console/handlers.h"
#include "console/params.h"
#include "console/state.h"
#include "pod/link.h"
#include "target/target.h"

namespace {

#define NAMES(...) \
  { __VA_ARGS__ }
#define COMMAND(word, handler, operands, names, topic) \
  {word, handler, Operands::operands, names, topic, false, 0, 0, 0},
#define REGISTER(word, address, highAddress, names) \
  {word, handleRegister, Operands::Split, names, "REGS", false, address, highAddress, (highAddress) ? 2 : 1},
#define WHOLE_LINE(word, handler, operands, names, topic) \
  {word, handler, Operands::operands, names, topic, true, 0, 0, 0},
constexpr CommandRow kCommandTable[] = {
#include "console/commands.def"
};
#undef NAMES

// Each line of the index ends in a null.
#define HELP_INDEX(...) __VA_ARGS__, nullptr,
constexpr const char* kHelpIndex[] = {
#include "console/commands.def"
};

}  // namespace

bool commandFailed = false;

std::span<const CommandRow> commandTable() { return kCommandTable; }

std::span<const char* const> helpIndex() { return kHelpIndex; }

const CommandRow* findCommandRow(std::string_view line) {
  for (const CommandRow& row : kCommandTable) {
    if (row.wholeLine ? line == row.word : line.starts_with(row.word)) return &row;
  }
  return nullptr;
}

const CommandRow* splitForCommand(const std::string& line) {
  // For the commands that read their operands from the line itself (an
  // instruction, a file name before a range, the ON of MAP DATA 5 = ON, the
  // locations of the dumps, CHECK and TEST, in which blanks do not count)
  // what the split would take as errors is not shown.
  const CommandRow* row = findCommandRow(line);
  splitCommandLine(row && row->operands == Operands::OwnLine);
  return row;
}

Status recordOutcome(Status status) {
  commandFailed = status == Status::Failed;
  return status;
}

Status dispatchCommand(Status lineSoFar) {
  // The split runs before every handler.
  const CommandRow* row = splitForCommand(commandLine);
  if (!row) {
    if (lineSoFar == Status::Failed) reportError(Error::Syntax);
    return recordOutcome(lineSoFar);
  }
  clearLinkFailure();
  Status status = row->handler(*row);
  if (linkFailed()) status = Status::Failed;
  return recordOutcome(status);
}
