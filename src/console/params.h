// The command-line split that runs before every handler, and its result.
#pragma once
#include <cstdint>
#include <string>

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
  uint16_t values[kMaxParameterValues + 1] = {};  // entries 1..33
  bool lengthGiven = false;    // a length word (L .. LENGTH) stood before the second operand
  uint16_t lengthCount = 0;    // the number after the length word, as given
  bool splitFailed = false;    // the split reported 8Fh
};

extern CommandParameters commandParameters;

// Splits commandLine into commandParameters; does nothing while
// parseSuppressed is on. Reports 8Eh and 8Fh unless quiet.
void splitCommandLine(bool quiet = false);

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
