/*
 * Follows a command line from its typed text to the handler that takes it: blanks and case, port
 * pin names, the value list after "=", and the choice of a table row. Some tests call one step
 * directly, on a string or on the global commandLine; others send whole lines through
 * korvel_test::output and compare what is shown. commandLine, valueList and commandFailed are
 * shared by all steps and outlive a line, so the tests that use them begin with startSession.
 */
#include <gtest/gtest.h>

#include <vector>

#include "console/dispatch.h"
#include "console/execute.h"
#include "console/handlers.h"
#include "console/state.h"
#include "support/session.h"

namespace {

// Copies the list into ints, so that it compares with plain number lists and a failure prints
// numbers.
std::vector<int> values() {
  return std::vector<int>(valueList.begin(), valueList.end());
}

TEST(Normalise, LeadingBlanksAndUpperCase) {
  // Text in quotes is put in upper case as well, and only the leading blanks go: the blank and the
  // tab inside the line stay.
  std::string line = "   xbyte 'ab' \tz";
  normaliseLine(line);
  EXPECT_EQ(line, "XBYTE 'AB' \tZ");
  line = "    ";
  normaliseLine(line);
  EXPECT_EQ(line, "");
}

struct PinCase {
  const char* line;
  const char* expanded;
};

// A pin's bit address is 80H + 10H * port + pin, so P3.7 gives 80H + 30H + 7 = B7H. The name is
// replaced inside a longer word too, as in XP1.0. Ports past 3, pins past 7 and a missing pin
// digit leave the text as it was.
TEST(ExpandAliases, PortPinNames) {
  korvel_test::startSession();
  const PinCase cases[] = {
      {"P1.0", "RBI 90H"},
      {"XP1.0", "XRBI 90H"},
      {"BRV P3.7 P0.0", "BRV RBI B7H RBI 80H"},
      {"DEF p2.1", "DEF RBI A1H"},
      {"P1.", "P1."},
      {"P1.8 P4.0", "P1.8 P4.0"},
  };
  for (const PinCase& c : cases) {
    commandLine = c.line;
    expandAliases();
    EXPECT_EQ(commandLine, c.expanded) << c.line;
  }
}

TEST(ValueList, NumbersTextsAndNestedCommands) {
  korvel_test::startSession();
  // RESET does nothing itself, so only the list's own effects show. Numbers are hexadecimal and
  // keep their low byte: 0FFF gives FF. 10000 is too long, gives error 81 and leaves a 0, yet the
  // 5 after it is still read. A blank after a comma ends the list with error 80, keeping what came
  // before. Words such as FOO add no value and no error.
  struct {
    const char* line;
    std::vector<int> bytes;
    const char* shown;
  } cases[] = {
      {"RESET = 1,2,3", {1, 2, 3}, ""},
      {"RESET = 'AB',0FFF", {0x41, 0x42, 0xFF}, ""},
      {"RESET = '',','", {}, ""},
      {"RESET = 10000,5", {0, 5}, "ERROR 81: Syntax error\n"},
      {"RESET = 1, 2", {1}, "ERROR 80: Syntax error\n"},
      {"RESET =", {}, "ERROR 80: Syntax error\n"},
      {"RESET = 1,", {1}, "ERROR 80: Syntax error\n"},
      {"RESET = RESET,FOO,5", {5}, ""},
      {"RESET = 1,X=2", {1}, "ERROR 83: Syntax error\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(korvel_test::output(std::string(c.line) + "\n"), c.shown) << c.line;
    EXPECT_EQ(values(), c.bytes) << c.line;
  }
}

TEST(ValueList, TooLongEndsTheLineBeforeItsCommand) {
  korvel_test::startSession();
  // Typed lines stop at 122 characters; displays in collect mode can still
  // bring more than 122 bytes, which the count rule catches.
  commandLine = "SX =";
  // Builds 123 values, one more than the list takes. Setting commandLine directly gets round the
  // limit on typed lines.
  for (int i = 0; i < 123; ++i) commandLine += i ? ",1" : "1";
  commandFailed = true;
  executeLine();
  // The empty script runs no command; it only collects what executeLine has shown.
  EXPECT_EQ(korvel_test::output(""), "ERROR 82: Syntax error\n");  // and no 80h for SX
  EXPECT_EQ(valueList.size(), 122u);
}

TEST(ValueList, LeftAloneForCommandsThatTakeTextAfterEquals) {
  korvel_test::startSession();
  korvel_test::output("RESET = 7\n");
  korvel_test::output("DIR = 1,2\n");
  // The 7 of the line before is still there: DIR neither fills the list nor clears it.
  EXPECT_EQ(values(), std::vector<int>{7});
}

struct DispatchCase {
  const char* line;
  Handler handler;
  const char* word;  // the row's
};

// The first row whose word begins the line wins, so CDX reaches CD and BX reaches B. Many words
// share a handler, PCON and P3 for instance, so the row's word is checked too. S must be the whole
// line, which is why "SX" and "S " find nothing.
TEST(Dispatcher, LeadingLettersInTableOrder) {
  const DispatchCase cases[] = {
      {"RESET", handleNothing, "RESET"},   {"RES", handleRes, "RES"},         {"PAUSE", handlePause, "PAUSE"},
      {"PCON", handleRegister, "PCON"},    {"PC", handlePc, "PC"},            {"PB", handlePbyte, "PB"},
      {"CDUMP", handleCdump, "CD"},        {"CDX", handleCdump, "CD"},        {"INCLUDE", handleInclude, "INC"},
      {"MEMORY", handleMemory, "ME"},      {"XLOAD", handleLoad, "XLOA"},     {"LOAD", handleLoad, "LOAD"},
      {"LOADD", handleLoadd, "LOADD"},     {"BX", handleRegister, "B"},       {"BREAK", handleBreak, "BREAK"},
      {"BRV", handleBreak, "BR"},          {"REGS", handleRegisters, "REGS"}, {"RBI 90H", handleRegisters, "R"},
      {"ECHO", handleTrace, "ECHO"},       {"DPL", handleRegister, "DPL"},    {"DPX", handleUnknownForm, "DP"},
      {"TL0", handleRegister, "TL0"},      {"T1", handleRegister, "T1"},      {"EM", handleNothing, "EM"},
      {"S", handleGo, "S"},                {"STEP", handleGo, "STEP"},        {"GO", handleGo, "GO"},
      {"P3", handleRegister, "P3"},
  };
  for (const DispatchCase& c : cases) {
    const CommandRow* row = findCommandRow(c.line);
    ASSERT_NE(row, nullptr) << c.line;
    EXPECT_EQ(row->handler, c.handler) << c.line;
    EXPECT_STREQ(row->word, c.word) << c.line;
  }
  for (const char* unknown : {"SX", "S ", "EXIT", "", "Q", "P4"})
    EXPECT_EQ(findCommandRow(unknown), nullptr) << unknown;
}

TEST(Dispatcher, UnknownWordsAndMixedCaseExit) {
  korvel_test::startSession();
  EXPECT_EQ(korvel_test::output("SX\n"), "ERROR 80: Syntax error\n");
  // Blanks alone are an error, while the empty line below is passed over in silence.
  EXPECT_EQ(korvel_test::output("   \n"), "ERROR 80: Syntax error\n");
  EXPECT_EQ(korvel_test::output("\n"), "");
  EXPECT_EQ(korvel_test::output("Exit\n"), "ERROR 80: Syntax error\n");
  EXPECT_EQ(korvel_test::output("RESET\n"), "");
  // A macro call, too, is told from the line as typed: after a blank it is
  // an ordinary (unknown) command.
  korvel_test::writeFile(korvel_test::workDirectory() + "/M.TXT", "DEFINE :A\nR1=5\n");
  korvel_test::output("INCLUDE M.TXT\n");
  // The first R1 still shows 00H, so the line with the blank did not run the macro; the second
  // shows the 5 it sets.
  EXPECT_EQ(korvel_test::output(" :A\nR1\n:A\nR1\n"), "ERROR 80: Syntax error\nR1= 00H\nR1= 05H\n");
  // EXIT ends the loop: what follows it is not read.
  EXPECT_EQ(korvel_test::output("EXIT 1\nFOO\n"), "");
}

}  // namespace
