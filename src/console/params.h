// The command-line split that runs before every handler, and its result.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/scoped_setting.h"
#include "console/state.h"

constexpr int kMaxParameterValues = 33;

struct CommandParameters {
  std::string commandWord;     // first token; ":" dropped, digit split off, "=" appended
  uint8_t registerDigit = 255; // 0..9, or 255 when the word ended in no digit
  std::string extraWord;       // first non-number in address position, or from the values
  uint16_t firstAddress = 0;
  uint16_t secondAddress = 0;
  bool firstGiven = false;
  bool secondGiven = false;
  uint8_t valueCount = 0;      // value positions after "=" (see splitCommandLine)
  std::array<uint16_t, kMaxParameterValues> numbers = {};  // the values, from 0; valueCount of them
  bool lengthGiven = false;    // a length word (L .. LENGTH) stood before the second operand
  uint16_t lengthCount = 0;    // the number after the length word, as given
  bool splitFailed = false;    // the split reported 8Fh
};

extern CommandParameters commandParameters;

// What the split makes of one line: the parameters and the errors it found.
struct LineSplit {
  CommandParameters parameters;
  bool toWithoutSecond = false;    // TO or LEN straight before "="
  bool wordAfterOperands = false;  // 8Eh
};

// The command-line split as a pure function of the line and the PC (the
// word PC stands for it as an address). Prints nothing.
LineSplit splitLine(const std::string& line, uint16_t pc);
// The split's errors as the user sees them: " TO without ADR2 " or 8Eh,
// then 8Fh when the split failed.
void showSplitErrors(const LineSplit& split);

// commandParameters := the split of commandLine, its errors shown unless
// quiet; nothing while a macro line runs (SplitSuppression).
void splitCommandLine(bool quiet = false);

// The split switched off for a scope (a macro line runs: its commands, the
// nested ones of its value list too, take the parameters of the line as
// stored) or on again inside one (MACRO's listing splits the stored lines);
// as it was again at the scope's end.
struct SplitSuppression : ScopedSetting<bool> {
  explicit SplitSuppression(bool suppressed) : ScopedSetting(parseSuppressed, suppressed) {}
};

// The writes of XBYTE, FILL, IBYTE and the register set forms (ACC=, R3=,
// TIME= ...) take their addresses and values from the command-line split,
// which keeps numbers only and at most 33 of them: a quoted text or a nested
// display among the values would reach them as words and be written as 00h
// or as the numbers those words look like, values past the 33rd would be
// dropped, and after a split that failed the addresses and values are not
// the ones typed.
//
// refuseUnusableArguments is true when the arguments cannot be written as
// typed (error 80h for values the split does not hold as typed; a failed
// split has reported its own error): the caller then does nothing and
// fails.
bool refuseUnusableArguments();

// The first word of commandLine for a handler that reads its operands as
// words. A macro line runs without its blanks, which join the word and its
// operand ("PROFILEON"): there a word that begins with head is cut to it.
// position is left where the operand begins.
std::string leadingWord(std::string_view head, size_t& position);

// The parameters of no line (resetDefaults).
void resetParameters();
