// The dispatch table and the dispatcher.
#pragma once
#include <cstdint>
#include <string>

#include "console/handlers.h"

struct DispatchEntry {
  const char* word;     // compared with the same number of leading characters
  Handler handler;
  int8_t loaderDigit;   // LOAD 0, XLOAD 1: written into the register digit; -1 otherwise
  bool ownOperands;     // reads its operands from the line itself: the split stays quiet
};

// The entry that the leading letters of line select, or nullptr.
const DispatchEntry* findDispatchEntry(const std::string& line);
// Splits commandLine for the command that line selects (nullptr: none):
// quietly for the commands that read their operands from the line itself.
const DispatchEntry* splitForCommand(const std::string& line);

// Split, then the handler of the first matching word, or error 80h.
void dispatchCommand();
