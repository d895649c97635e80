// Script files, the macro store and table.
#pragma once
#include <cstdint>
#include <string>

#include "console/file_test.h"

constexpr int kMacroStoreLines = 200;
constexpr size_t kMacroLineLength = 80;
constexpr int kMacroCapacity = 20;
constexpr size_t kMacroNameLength = 32;

struct MacroStore {
  std::string lines[kMacroStoreLines + 1];  // 1..200
  bool lineCut[kMacroStoreLines + 1];       // the line lost characters when it was stored
  uint16_t linesUsed;
  std::string names[kMacroCapacity + 1];    // 1..20
  uint16_t endLine[kMacroCapacity + 1];     // E(j); E(0) = 0
  uint16_t macroCount;
  // The macro whose lines run now (0: none). A line of it may remove
  // macros; removal keeps this pointing at it, or sets 0 when it is gone.
  uint16_t runningMacro;
};
extern MacroStore macroStore;

// The macro name of a header line: from its last ":" at position 4 or
// later, or from its fourth character; cut to 32 characters.
std::string headerName(const std::string& line);
// Runs the macro named by commandLine (which begins with ":").
void runMacro();
// Deletes every macro and store line.
void clearMacros();
