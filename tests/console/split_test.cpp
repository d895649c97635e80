/*
 * Feeds command lines to splitCommandLine and checks the fields it leaves in the global
 * commandParameters. The helper split writes the text to commandLine, runs the splitter and hands
 * back a reference to that shared structure, so a result holds only until the next line is split.
 * Each test starts a session before its first split. Error messages are not returned but gather in
 * the session's output, which the tests read at the end by running an empty input.
 */
#include <gtest/gtest.h>

#include "console/params.h"
#include "console/state.h"
#include "support/session.h"
#include "target/target.h"

namespace {

const CommandParameters& split(const char* line) {
  commandLine = line;
  splitCommandLine();
  return commandParameters;
}

struct RangeCase {
  const char* line;
  uint16_t first;
  uint16_t second;
  bool firstGiven;
  bool secondGiven;
  const char* extra;
};

TEST(CommandLineSplit, AddressRanges) {
  korvel_test::startSession();
  target.pc = 0x1234;
  // LEN counts bytes from the first address: 100 LEN 10 ends at 100 + 10 - 1 = 10F in hex. FF00
  // LEN 200 would end at 100FF, past 16 bits, and is held at FFFF; a TO below the first address
  // gives FFFF as well. FROM may be cut to FR, while a lone F is read as the hex number 0F.
  const RangeCase cases[] = {
      {"XBYTE 100 LEN 10", 0x100, 0x10F, true, true, ""},
      {"XBYTE 100 LEN 0", 0x100, 0x100, true, true, ""},
      {"XBYTE FF00 LEN 200", 0xFF00, 0xFFFF, true, true, ""},
      {"XBYTE FF00 LEN 100", 0xFF00, 0xFFFF, true, true, ""},
      {"XBYTE 100 TO 50", 0x100, 0xFFFF, true, true, ""},
      {"XBYTE FROM 100 TO 200", 0x100, 0x200, true, true, ""},
      {"XBYTE FR 100 T 200", 0x100, 0x200, true, true, ""},
      {"XBYTE F 100", 0x0F, 0x0F, true, false, ""},
      {"XBYTE PC LEN 8", 0x1234, 0x123B, true, true, ""},
      {"DASM 10 TO PC", 0x10, 0x1234, true, true, ""},
      {"LOAD PROG.OBJ", 0, 0, false, false, "PROG.OBJ"},
      {"REGS +", 0, 0, false, false, "+"},
      {"TIME", 0, 0, false, false, ""},
      // A blank that ends the line is no further operand.
      {"XBYTE 100 TO ", 0x100, 0x100, true, false, ""},
      {"XBYTE 100 TO 103 ", 0x100, 0x103, true, true, ""},
  };
  for (const RangeCase& c : cases) {
    const CommandParameters& p = split(c.line);
    EXPECT_EQ(p.firstAddress, c.first) << c.line;
    EXPECT_EQ(p.secondAddress, c.second) << c.line;
    EXPECT_EQ(p.firstGiven, c.firstGiven) << c.line;
    EXPECT_EQ(p.secondGiven, c.secondGiven) << c.line;
    EXPECT_EQ(p.extraWord, c.extra) << c.line;
  }
  EXPECT_EQ(korvel_test::output(""), "");
}

TEST(CommandLineSplit, CommandWordDigitAndValues) {
  korvel_test::startSession();
  for (const char* line : {"R3=5", "R3 = 5", "R3= 5"}) {
    const CommandParameters& p = split(line);
    EXPECT_EQ(p.commandWord, "R=") << line;
    EXPECT_EQ(p.registerDigit, 3) << line;
    EXPECT_EQ(p.valueCount, 1) << line;
    EXPECT_EQ(p.numbers[0], 5) << line;
  }
  EXPECT_EQ(split("ACC").commandWord, "ACC");
  EXPECT_EQ(split("ACC=1").commandWord, "ACC=");
  // 255 marks a command word without a register digit.
  EXPECT_EQ(split("ACC").registerDigit, 255);
  EXPECT_EQ(split(":MAC1").commandWord, "MAC");
  EXPECT_EQ(split("B =7").commandWord, "B=");
  // A separator that ends the line is nothing, an "=" included.
  EXPECT_EQ(split("XB 1=").commandWord, "XB");
  EXPECT_EQ(split("TRACE=").commandWord, "TRACE");
  EXPECT_EQ(split("COLOR=").commandWord, "COLOR");
  EXPECT_EQ(split("XB 1 TO 2,").commandWord, "XB");
  // A line that begins with "=" takes one more "=" into its word.
  EXPECT_EQ(split("=1 = 2").commandWord, "==");

  const CommandParameters& blanks = split("IBYTE 10 = 1 2,3");
  EXPECT_EQ(blanks.valueCount, 3);
  EXPECT_EQ(blanks.numbers[1], 2);
  EXPECT_EQ(blanks.numbers[2], 3);

  // A blank at the very end counts as one more (unwritten) value.
  EXPECT_EQ(split("IBYTE 10 = 1,2 ").valueCount, 3);
  // A word in the values becomes the extra word and ends the list.
  const CommandParameters& timed = split("TIME=5 SEC");
  // The word takes a place in the count: 5 and SEC make 2, though only the first place is a
  // written number.
  EXPECT_EQ(timed.valueCount, 2);
  EXPECT_EQ(timed.extraWord, "SEC");
  EXPECT_EQ(timed.numbers[0], 5);
  // Values stop after 33.
  std::string many = "IBYTE 0 =";
  for (int i = 0; i < 40; ++i) many += " 1";
  EXPECT_EQ(split(many.c_str()).valueCount, 33);
  EXPECT_EQ(korvel_test::output(""), "");
}

TEST(CommandLineSplit, ErrorLines) {
  korvel_test::startSession();
  split("XBYTE 0 TO = 5");
  split("XBYTE 0 TO 5 X");
  split("IBYTE 0 = 1 = 2");
  split("LOAD F.OBJ = 1 X");
  // The first two lines give two messages each and the last two one each, in the order they were
  // split.
  EXPECT_EQ(korvel_test::run(""),
            " TO without ADR2\nERROR 8F: Syntax error\n"
            "ERROR 8E: Syntax error\nERROR 8F: Syntax error\n"
            "ERROR 8F: Syntax error\n"
            "ERROR 8F: Syntax error\n");
}

TEST(CommandLineSplit, SuppressedDuringMacroLines) {
  korvel_test::startSession();
  split("XBYTE 100 TO 200");
  parseSuppressed = true;
  // While parseSuppressed is set the splitter leaves commandParameters alone, so the values of the
  // XBYTE line must survive this call.
  split("R3=5");
  parseSuppressed = false;
  EXPECT_EQ(commandParameters.firstAddress, 0x100);
  EXPECT_EQ(commandParameters.commandWord, "XBYTE");
}

}  // namespace
