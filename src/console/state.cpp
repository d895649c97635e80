/*
 * Defines the line state the console's commands share, the in-place length cut and the return to
 * start values.
 */
#include "console/state.h"

#include "console/errors.h"

std::string commandLine;
std::string prompt = "demo> ";
std::string echoLine;
ValueList* dataSink = nullptr;
bool parseSuppressed = false;
bool commandLineCut = false;
ValueList valueList;

void cutToLine(std::string& text) {
  if (text.size() > kLineLimit) text.resize(kLineLimit);
}

void cutCommandLine() {
  // Tested before the cut, which hides the excess; a line that fits leaves an earlier true
  // standing.
  if (commandLine.size() > kLineLimit) commandLineCut = true;
  cutToLine(commandLine);
}

void resetConsoleState() {
  commandLine.clear();
  prompt = "demo> ";
  echoLine.clear();
  dataSink = nullptr;
  parseSuppressed = false;
  commandLineCut = false;
  valueList.clear();
}
