#include "console/state.h"

#include "console/errors.h"

std::string commandLine;
std::string prompt = "demo> ";
std::string echoLine;
bool collectMode = false;
bool parseSuppressed = false;
bool commandLineCut = false;
ValueList valueList;

bool appendValue(uint8_t value) {
  if (valueList.count >= kLineLimit) {
    reportError(Error::ValueListFull);
    return false;
  }
  valueList.bytes[++valueList.count] = value;
  return true;
}

void cutToLine(std::string& text) {
  if (text.size() > kLineLimit) text.resize(kLineLimit);
}

void cutCommandLine() {
  if (commandLine.size() > kLineLimit) commandLineCut = true;
  cutToLine(commandLine);
}

void resetConsoleState() {
  commandLine.clear();
  prompt = "demo> ";
  echoLine.clear();
  collectMode = false;
  parseSuppressed = false;
  commandLineCut = false;
  valueList = ValueList{};
}
