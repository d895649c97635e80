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

// One command's filling of the store: DEFINE's definition or INCLUDE's
// script. Its pushes go where the last macro ends and say, in one place and
// once, that the store is full, by the command's policy.
class MacroStoreFill {
 public:
  enum class FullSaid {
    WhileScreenOn,  // DEFINE: a start-up script's DEFINE says nothing
    Always,         // INCLUDE
  };
  explicit MacroStoreFill(FullSaid policy) : policy_(policy) {}
  // Whether lines more store lines are free; false (said) when not.
  bool roomFor(int lines);
  // Appends text (cut) as the last macro's last line; false (said) when
  // the store is full.
  bool pushLine(const std::string& text);
  // Enters the macro called name, whose header is store line headerLine
  // and which runs to the store's end; false (said) when the table is full.
  bool pushMacro(const std::string& name, int headerLine);

 private:
  void sayFull();
  FullSaid policy_;
  bool said_ = false;
};
// Takes store lines from first on out again (they end the last macro).
void dropMacroLines(int first);
// The macro name of a header line: from its last ":" at position 4 or
// later, or from its fourth character; cut to 32 characters.
std::string headerName(const std::string& line);
// Runs the macro named by commandLine (which begins with ":").
void runMacro();
// Deletes every macro and store line.
void clearMacros();
