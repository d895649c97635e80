#include "console/symbols.h"

#include <cstdio>

#include "console/errors.h"
#include "console/file_test.h"
#include "console/handlers.h"
#include "console/output.h"
#include "console/state.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "program/program_symbols.h"

SymbolTable symbolTable;
bool lineNamesEmptySymbol = false;

namespace {

std::vector<VariableInLine> lineVariables;
std::string substitutedLine;  // the line as substituteSymbols left it

}  // namespace

const std::vector<VariableInLine>& variablesInLine() {
  // A line that was not substituted (a macro's) names none.
  static const std::vector<VariableInLine> none;
  return commandLine == substitutedLine ? lineVariables : none;
}

void clearSymbols() {
  symbolTable.clear();
  lineNamesEmptySymbol = false;
}

namespace {

bool isNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

// A ".name" the table does not hold names the program's symbol of that name
// (a function, then a variable), when one is loaded. Only a dot that starts
// a word counts, so that file names (PROG.HEX) and pins (P1.0) stay as
// they are; the name ends where a C name would.
void substituteProgramSymbol(size_t dot) {
  if (!programSymbolsLoaded() || (dot > 0 && isNameCharacter(commandLine[dot - 1]))) return;
  size_t end = dot + 1;
  while (end < commandLine.size() && isNameCharacter(commandLine[end])) ++end;
  if (end == dot + 1) return;
  const std::string_view name = std::string_view(commandLine).substr(dot + 1, end - dot - 1);
  std::optional<uint16_t> address = addressOfName(name);
  if (!address) return;
  if (!functionNamed(name))
    if (const ProgramVariable* variable = variableNamed(name))
      lineVariables.push_back({variable->space, variable->address, variable->size});
  commandLine.replace(dot, end - dot, hexWordText(*address) + "H");
  cutCommandLine();
}

}  // namespace

void substituteSymbols() {
  lineNamesEmptySymbol = false;
  lineVariables.clear();
  for (size_t i = 0; i < commandLine.size(); ++i) {
    if (commandLine[i] != '.') continue;
    size_t end = commandLine.find(' ', i);
    if (end == std::string::npos) end = commandLine.size();
    std::string word = commandLine.substr(i, end - i);
    if (word.size() > kSymbolLength) word.resize(kSymbolLength);
    std::string current = word;
    bool matched = false;
    for (const std::string& text : symbolTable) {
      if (text.size() > current.size() && text.compare(0, current.size(), current) == 0 &&
          text[current.size()] == '=') {
        current = text.substr(current.size() + 1);
        matched = true;
      }
    }
    // A name whose value is empty would leave the line without the number
    // it stands for: GO would run from wherever the PC stands, a dump show
    // address 0. The line is refused instead.
    if (matched && current.find_first_not_of(' ') == std::string::npos) {
      lineNamesEmptySymbol = true;
    } else if (matched) {
      commandLine.replace(i, word.size(), current);
      cutCommandLine();
    } else {
      substituteProgramSymbol(i);
    }
  }
  substitutedLine = commandLine;
}

void includeSymbolFile(const std::string& name) {
  FILE* file = openTextFile(name);
  if (!file) return;
  // The table holds 100 entries: a longer file is read up to the table's
  // end, and the user is told that the rest was left out, as for a script
  // larger than the macro store.
  // A line longer than an entry would lose the end of its value (or the
  // whole value: .LONG_NAME= would read as nothing): it is shown, reported
  // and left out, and the lines after it still load. Blanks past the
  // 32nd character carry nothing and are cut as before.
  std::string line;
  while (readTextLine(file, line) && !line.empty()) {
    // A line beyond the table's end: the push reports that the rest is
    // left out.
    if (symbolTable.full()) {
      symbolTable.push(line);
      break;
    }
    bool fits = line.find_first_not_of(' ', kSymbolLength) == std::string::npos;
    if (fits && line.size() > kSymbolLength) line.resize(kSymbolLength);
    writeLine(line);
    if (!fits) {
      reportError(Error::LineLeftOut);
      continue;
    }
    symbolTable.push(line);
  }
  fclose(file);
}

Status handleSymbol(const CommandRow&) {
  if (!screenOutput) return Status::Done;
  size_t rows = (symbolTable.size() + 1) / 2;
  for (size_t row = 0; row < rows; ++row) {
    std::string line = "  " + symbolTable[2 * row];
    line.resize(34, ' ');
    line += "      " + (2 * row + 1 < symbolTable.size() ? symbolTable[2 * row + 1] : std::string());
    platform::screenWrite(line);
    platform::screenNewLine();
  }
  return Status::Done;
}
