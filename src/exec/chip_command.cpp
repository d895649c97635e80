// CHIP: shows the chip model, or selects one.
#include <string>

#include "console/errors.h"
#include "console/handlers.h"
#include "console/output.h"
#include "console/state.h"
#include "exec/chip.h"

namespace {

// The text after the word, without the blanks around it.
std::string operandText(const std::string& line, size_t wordLength) {
  const size_t first = line.find_first_not_of(' ', wordLength);
  if (first == std::string::npos) return "";
  const size_t last = line.find_last_not_of(' ');
  return line.substr(first, last - first + 1);
}

}  // namespace

Status handleChip(const CommandRow&) {
  const std::string name = operandText(commandLine, 4);
  if (name.empty()) {
    writeLabelled("Chip model: ", chipModelName());
    newLine();
    return Status::Done;
  }
  if (!selectChipModel(name)) {
    reportError(Error::Syntax);
    writeText("CHIP takes CORE, 8051 or 8052");
    newLine();
    return Status::Failed;
  }
  return Status::Done;
}
