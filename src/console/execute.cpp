#include "console/execute.h"

#include "console/dispatch.h"
#include "console/errors.h"
#include "console/output.h"
#include "console/state.h"
#include "console/symbols.h"
#include "console/tokens.h"

void normaliseLine(std::string& line) {
  size_t start = line.find_first_not_of(' ');
  line.erase(0, start == std::string::npos ? line.size() : start);
  for (char& c : line)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

namespace {


void replacePinNames() {
  for (int port = 0; port < 4; ++port) {
    for (int bit = 0; bit < 8; ++bit) {
      if (commandLine.size() < 4) return;
      std::string replacement = "RBI " + hexByteText(static_cast<uint8_t>(0x80 + 0x10 * port + bit)) + "H";
      // From the end towards the start, over the positions of the line as it
      // was before this pin's replacements.
      for (size_t i = commandLine.size() - 4 + 1; i-- > 0;) {
        if (i + 4 > commandLine.size()) continue;
        char p = commandLine[i];
        if ((p == 'P' || p == 'p') && commandLine[i + 1] == '0' + port && commandLine[i + 2] == '.' &&
            commandLine[i + 3] == '0' + bit) {
          commandLine.replace(i, 4, replacement);
        }
      }
      cutCommandLine();
    }
  }
}

// Runs one value-list item that is a command; false when the line must end.
// lineSoFar becomes the item's status: an unknown word after an item that
// succeeded does nothing and reports nothing.
bool runNestedCommand(const std::string& item, Status& lineSoFar) {
  if (item.find('=') != std::string::npos) {
    reportError(Error::EqualsInNestedCommand);
    return false;
  }
  std::string savedLine = commandLine;
  commandLine = item;
  {
    CollectInto collect(valueList);
    lineSoFar = dispatchCommand(lineSoFar);
  }
  commandLine = savedLine;
  return lineSoFar == Status::Done;
}

// Builds the value list; false when the line ends before its command. A
// number item that failed leaves lineSoFar failed, and the line goes on.
bool buildValueList(Status& lineSoFar) {
  valueList.clear();
  size_t equals = commandLine.find('=');
  if (equals == std::string::npos) return true;
  size_t firstAfter = commandLine.find_first_not_of(' ', equals + 1);
  if (firstAfter == std::string::npos) firstAfter = commandLine.size();
  commandLine.erase(equals + 1, firstAfter - equals - 1);
  std::string values = commandLine.substr(equals + 1);
  size_t start = 0;
  for (;;) {
    size_t comma = values.find(',', start);
    std::string item = values.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (isNumber(item)) {
      uint8_t high = 0, low = 0;
      if (!parseNumberBytes(item, high, low)) lineSoFar = Status::Failed;
      if (!valueList.push(low)) return false;
    } else if (!item.empty() && item.front() == '\'' && item.back() == '\'') {
      for (size_t i = 1; i + 1 < item.size(); ++i)
        if (!valueList.push(static_cast<uint8_t>(item[i]))) return false;
    } else if (!runNestedCommand(item, lineSoFar)) {
      return false;
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return true;
}

// For these words the text after "=" is not a list of bytes: the ON of MAP DATA 5 = ON would
// otherwise be run as a command. valueList then keeps its earlier contents.
bool leavesValueListAlone() {
  static const char* const kWords[] = {"DEF", "DIR", "CHD", "MAP", "ASM", "COLOR", "SAVE", "TRAC"};
  for (const char* word : kWords)
    if (startsWith(commandLine, word)) return true;
  return false;
}

}  // namespace

void expandAliases() {
  if (!startsWith(commandLine, "DEF") && !startsWith(commandLine, "PUT") && !startsWith(commandLine, "INC") &&
      !startsWith(commandLine, "REM"))
    substituteSymbols();
  // VCD names its signals as they stand: P1.0 there is the port bit, not
  // the bit read the other commands take it for.
  if (!startsWith(commandLine, "VCD")) replacePinNames();
}

Status executeLine() {
  if (lineNamesEmptySymbol) {
    lineNamesEmptySymbol = false;
    reportError(Error::Syntax);
    return recordOutcome(Status::Failed);
  }
  // Nothing of the line has succeeded yet.
  Status lineSoFar = Status::Failed;
  if (!leavesValueListAlone() && !buildValueList(lineSoFar)) return recordOutcome(Status::Failed);
  return dispatchCommand(lineSoFar);
}
