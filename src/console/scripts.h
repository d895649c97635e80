// Script files, the macro store and table.
#pragma once
#include <cstdint>
#include <string>

#include "console/file_test.h"

constexpr int kMacroStoreLines = 200;
constexpr size_t kMacroLineLength = 80;
constexpr int kMacroCapacity = 20;
constexpr size_t kMacroNameLength = 32;

constexpr int kNoMacro = -1;

// The store lines and the macros in them, all counted from 0. Macro m is
// lines macroStart[m] (its header) up to macroStart[m + 1]; the lines before
// macroStart[0] belong to no macro (a script's lines before its first
// header), and macroStart[macroCount] is where the last macro ends.
struct MacroStore {
  std::string lines[kMacroStoreLines];
  bool lineCut[kMacroStoreLines];  // the line lost characters when it was stored
  uint16_t linesUsed;
  std::string names[kMacroCapacity];
  uint16_t macroStart[kMacroCapacity + 1];
  uint16_t macroCount;
  // The macro whose lines run now (kNoMacro: none). A line of it may remove
  // macros; removal keeps this pointing at it, or sets kNoMacro when it is gone.
  int runningMacro;
};
extern MacroStore macroStore;

// Puts text into store line at, cut to the line length (the cut noted).
void storeMacroLine(int at, const std::string& text);
// The macro name of a header line: from its last ":" at position 4 or
// later, or from its fourth character; cut to 32 characters.
std::string headerName(const std::string& line);
// Runs the macro named by commandLine (which begins with ":").
void runMacro();
// Deletes every macro and store line.
void clearMacros();
