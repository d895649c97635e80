/*
 * Follows a command line from raw text to its handler: cleaning it up, replacing port pins,
 * collecting the values after "=", and finding the table entry by its leading letters. The steps
 * meet in globals such as commandLine and valueList, so the tests that run commands begin with
 * startSession. Some tests call one step on its own; others send whole lines through output and
 * compare the text shown.
 */
#include <gtest/gtest.h>

#include <vector>

#include "console/dispatch.h"
#include "console/execute.h"
#include "console/state.h"
#include "support/session.h"

namespace {

// Stored values begin at bytes[1], so index 0 is skipped.
std::vector<int> values() {
  return std::vector<int>(valueList.bytes + 1, valueList.bytes + 1 + valueList.count);
}

TEST(Normalise, LeadingBlanksAndUpperCase) {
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

// A pin becomes the bit address 80H + 10H * port + bit: P3.7 gives 80H + 30H + 7 = B7H. The match
// needs no word start, as XP1.0 shows; bit 8 and port 4 are left as typed.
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

// RESET itself shows nothing, so any text comes from reading the list. 0FFF keeps its low byte
// FFH; 10000 reports error 81 but still stores a 0 and goes on to the 5. The blank in "1, 2" ends
// the list after the 1, and a command word such as RESET adds no value.
TEST(ValueList, NumbersTextsAndNestedCommands) {
  korvel_test::startSession();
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
  // Writes 123 values, one more than the list takes; the first 122 are kept.
  for (int i = 0; i < 123; ++i) commandLine += i ? ",1" : "1";
  commandFailed = true;
  executeLine();
  EXPECT_EQ(korvel_test::output(""), "ERROR 82: Syntax error\n");  // and no 80h for SX
  EXPECT_EQ(valueList.count, 122);
}

TEST(ValueList, LeftAloneForCommandsThatTakeTextAfterEquals) {
  korvel_test::startSession();
  korvel_test::output("RESET = 7\n");
  korvel_test::output("DIR = 1,2\n");
  EXPECT_EQ(values(), std::vector<int>{7});
}

struct DispatchCase {
  const char* line;
  Handler handler;
  int loaderDigit;
};

// The first entry whose letters begin the line wins, so RESET, PCON and LOADD must be tried before
// RES, PC and LOAD, or the shorter names would take them. Letters after a match do not count: CDX
// gets the handler of CDUMP. S is different and must stand alone, as "SX" and "S " find nothing.
TEST(Dispatcher, LeadingLettersInTableOrder) {
  const DispatchCase cases[] = {
      {"RESET", handleNothing, -1}, {"RES", handleRes, -1},      {"PAUSE", handlePause, -1},
      {"PCON", handleSfr, -1},      {"PC", handlePc, -1},        {"PB", handlePbyte, -1},
      {"CDUMP", handleCdump, -1},   {"CDX", handleCdump, -1},    {"INCLUDE", handleInclude, -1},
      {"MEMORY", handleMemory, -1}, {"XLOAD", handleLoad, 1},    {"LOAD", handleLoad, 0},
      {"LOADD", handleLoadd, -1},   {"BX", handleIe, -1},        {"BREAK", handleBreak, -1},
      {"BRV", handleBreak, -1},     {"REGS", handleRegisters, -1}, {"RBI 90H", handleRegisters, -1},
      {"ECHO", handleTrace, -1},    {"DPL", handleDptr, -1},     {"TL0", handleTimer, -1},
      {"T1", handleTimer, -1},      {"EM", handleNothing, -1},   {"S", handleGo, -1},
      {"STEP", handleGo, -1},       {"GO", handleGo, -1},        {"P3", handlePort, -1},
  };
  for (const DispatchCase& c : cases) {
    const DispatchEntry* entry = findDispatchEntry(c.line);
    ASSERT_NE(entry, nullptr) << c.line;
    EXPECT_EQ(entry->handler, c.handler) << c.line;
    EXPECT_EQ(entry->loaderDigit, c.loaderDigit) << c.line;
  }
  for (const char* unknown : {"SX", "S ", "EXIT", "", "Q", "P4"})
    EXPECT_EQ(findDispatchEntry(unknown), nullptr) << unknown;
}

TEST(Dispatcher, UnknownWordsAndMixedCaseExit) {
  korvel_test::startSession();
  EXPECT_EQ(korvel_test::output("SX\n"), "ERROR 80: Syntax error\n");
  EXPECT_EQ(korvel_test::output("   \n"), "ERROR 80: Syntax error\n");
  EXPECT_EQ(korvel_test::output("\n"), "");
  // Mixed case is not taken as the exit word, and the table has no EXIT entry, hence error 80.
  EXPECT_EQ(korvel_test::output("Exit\n"), "ERROR 80: Syntax error\n");
  EXPECT_EQ(korvel_test::output("RESET\n"), "");
  // A macro call, too, is told from the line as typed: after a blank it is
  // an ordinary (unknown) command.
  korvel_test::writeFile(korvel_test::workDirectory() + "/M.TXT", "DEFINE :A\nR1=5\n");
  // INCLUDE only stores the macro; R1 stays 00H until the second :A runs it.
  korvel_test::output("INCLUDE M.TXT\n");
  EXPECT_EQ(korvel_test::output(" :A\nR1\n:A\nR1\n"), "ERROR 80: Syntax error\nR1= 00H\nR1= 05H\n");
  // EXIT ends the loop: what follows it is not read.
  EXPECT_EQ(korvel_test::output("EXIT 1\nFOO\n"), "");
}

}  // namespace
