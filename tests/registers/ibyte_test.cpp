// IBYTE: the full dump with its bank and stack markings, the range and
// one-byte forms, and writes.
#include <gtest/gtest.h>

#include <string>

#include "console/state.h"
#include "platform/screen.h"
#include "registers/on_screen.h"
#include "support/session.h"
#include "target/target.h"

using korvel_test::output;
using korvel_test::roles;
using korvel_test::runOnScreen;

namespace {

std::string repeat(char c, int count) { return std::string(static_cast<size_t>(count), c); }

TEST(Ibyte, FullDumpMarksTheBankAndTheStackByte) {
  korvel_test::startSession();
  for (int i = 0; i < 0x80; ++i) target.directSpace[i] = static_cast<uint8_t>(i);
  output("RBANK=1\nSP=0F\n");
  runOnScreen("IBYTE");
  EXPECT_EQ(platform::screenRowText(1),
            "00H:  00 01 02 03 04 05 06 07  ( 08 09 0A 0B 0C 0D 0E(0F))");
  EXPECT_EQ(platform::screenRowText(2),
            "10H:  10 11 12 13 14 15 16 17    18 19 1A 1B 1C 1D 1E 1F");
  EXPECT_EQ(platform::screenRowText(8),
            "70H:  70 71 72 73 74 75 76 77    78 79 7A 7B 7C 7D 7E 7F");
  EXPECT_EQ(platform::screenRowText(9), "");
  // Label, a plain group, the bank group in the highlight colour with the
  // stack byte and its opening parenthesis inverse.
  EXPECT_EQ(roles(1, 58), "llll" + repeat('n', 27) + repeat('h', 22) + "HHHH" + "h");
  EXPECT_EQ(roles(2, 58), "llll" + repeat('n', 54));
}

TEST(Ibyte, StackByteInsideAPlainGroup) {
  korvel_test::startSession();
  output("SP=23\n");
  runOnScreen("IBYTE");
  EXPECT_EQ(platform::screenRowText(1).substr(0, 5), "00H:(");
  EXPECT_EQ(platform::screenRowText(3),
            "20H:  00 00 00(00)00 00 00 00    00 00 00 00 00 00 00 00");
  EXPECT_EQ(roles(3, 58), "llll" + repeat('n', 10) + "NNNN" + repeat('n', 40));
}

TEST(Ibyte, StackByteFirstInTheBank) {
  korvel_test::startSession();
  output("SP=0\n");
  runOnScreen("IBYTE");
  EXPECT_EQ(platform::screenRowText(1),
            "00H:((00)00 00 00 00 00 00 00 )  00 00 00 00 00 00 00 00");
  EXPECT_EQ(roles(1, 31), "llllh" + std::string("HHHH") + repeat('h', 22));
}

TEST(Ibyte, RangeDumps) {
  korvel_test::startSession();
  for (int i = 0; i < 0x80; ++i) target.directSpace[i] = static_cast<uint8_t>(i);
  EXPECT_EQ(output("IBYTE 3 TO 24\n"),
            "00H:  __ __ __ 03 04 05 06 07    08 09 0A 0B 0C 0D 0E 0F\n"
            "10H:  10 11 12 13 14 15 16 17    18 19 1A 1B 1C 1D 1E 1F\n"
            "20H:  20 21 22 23 24\n");
  // A range that ends a row adds no empty line.
  EXPECT_EQ(output("IBYTE 70 LEN 10\n"),
            "70H:  70 71 72 73 74 75 76 77    78 79 7A 7B 7C 7D 7E 7F\n");
  EXPECT_EQ(output("IBYTE 1F\nIBYTE 10 LEN 0\nIBYTE 10 TO 10\n"), "1FH:  1FH\n10H:  10H\n10H:  10H\n");
  runOnScreen("IBYTE 3 TO 4");
  EXPECT_EQ(roles(1, 12), "llll" + repeat('n', 8));
}

TEST(Ibyte, Writes) {
  korvel_test::startSession();
  output("IBYTE 10 TO 17 = 1,2,3\nIBYTE 20 = 5,6\nIBYTE 30 LEN 2 = 7,8,9\nIBYTE=4\n");
  const uint8_t* ram = target.directSpace;
  EXPECT_EQ(std::string(ram + 0x10, ram + 0x18), std::string("\1\2\3\1\2\3\1\2", 8));
  EXPECT_EQ(ram[0x20], 5);
  EXPECT_EQ(ram[0x21], 0);
  EXPECT_EQ(ram[0x30], 7);
  EXPECT_EQ(ram[0x31], 8);
  EXPECT_EQ(ram[0x32], 0);
  EXPECT_EQ(ram[0x00], 4);
  // Too big a value: reported, its low byte written, the rest goes on.
  EXPECT_EQ(output("IBYTE 40 TO 42 = 1FF,2\n"), "ERROR 87: Syntax error\nERROR 87: Syntax error\n");
  EXPECT_EQ(std::string(ram + 0x40, ram + 0x43), "\xFF\2\xFF");
}

// The values come from the command-line split, which keeps numbers only: a
// text, a nested display or values past the 33rd are refused, not written
// as 00h or as the numbers the words look like.
TEST(Ibyte, RefusesValuesItCannotWriteAsTyped) {
  std::string items34;
  for (int v = 1; v <= 34; ++v) items34 += (v > 1 ? "," : "") + std::to_string(v % 10);
  const std::string kRefused = "ERROR 80: Syntax error\n";
  for (const std::string& line :
       std::initializer_list<std::string>{"IBYTE 30 = 'A'", "IBYTE 30 TO 33 = 1,'AB',2", "IBYTE 30 = PBYTE 100 LEN 2",
                                          "IBYTE 30 TO 33 = CD 100", "IBYTE 30 TO 70 = " + items34}) {
    korvel_test::startSession();
    target.dataMemory[0x100] = 'X';
    target.directSpace[0x30] = 0xEE;
    // Only the refusal is printed (after the second row of a long line's echo).
    std::string shown = output(line + "\n");
    size_t error = shown.find("ERROR");
    EXPECT_EQ(error == std::string::npos ? shown : shown.substr(error), kRefused) << line;
    EXPECT_TRUE(commandFailed) << line;
    EXPECT_EQ(target.directSpace[0x30], 0xEE) << line;
  }
  // After a failed split only its own errors show, and nothing is written.
  korvel_test::startSession();
  EXPECT_EQ(output("IBYTE 30 TO = 7\n"), " TO without ADR2\nERROR 8F: Syntax error\n");
  EXPECT_EQ(target.directSpace[0x30], 0);
}

TEST(Ibyte, OutsideInternalRam) {
  korvel_test::startSession();
  EXPECT_EQ(output("IBYTE 7E TO 81 = 1\nIBYTE 80\nIBYTE 7E TO 81\nIBYTE 10 TO 5\n"),
            "ERROR 85: Syntax error\nERROR 85: Syntax error\nERROR 85: Syntax error\n"
            "ERROR 85: Syntax error\n");
  EXPECT_EQ(target.directSpace[0x7E], 0);
  EXPECT_EQ(target.directSpace[0x7F], 0);
}

TEST(Ibyte, WriteWithoutValues) {
  korvel_test::startSession();
  // Typed, an "=" with nothing after it already fails in the value list;
  // the handler refuses such a write on its own as well.
  commandLine = "IBYTE 10 =";
  commandFailed = true;
  dispatchCommand();
  EXPECT_TRUE(commandFailed);
  EXPECT_EQ(output(""), "ERROR 88: Syntax error\n");
}

}  // namespace
