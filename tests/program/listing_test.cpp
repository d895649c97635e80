// The program's names in DASM, BREAK's overview and VIEW, while program
// symbols are loaded; and the branch targets the names are found for.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dasm/disassembler.h"
#include "support/session.h"
#include "target/target.h"

namespace {

using korvel_test::output;
using korvel_test::workDirectory;
using korvel_test::writeFile;

// main (0100h): LCALL helper, then SJMP to itself; helper (0110h): AJMP
// main, RET.
constexpr char kDebugFile[] =
    "M:prog\n"
    "F:G$main$0_0$0({2}DF,SV:S),C,0,0,0,0,0\n"
    "F:G$helper$0_0$0({2}DF,SV:S),C,0,0,0,0,0\n"
    "L:G$main$0$0:100\n"
    "L:A$prog$10:100\n"
    "L:A$prog$11:103\n"
    "L:XG$main$0$0:103\n"
    "L:G$helper$0$0:110\n"
    "L:A$prog$20:110\n"
    "L:A$prog$21:112\n"
    "L:XG$helper$0$0:112\n";

void loadProgram() {
  std::memset(target.codeMemory, 0, sizeof target.codeMemory);
  const uint8_t code[] = {0x12, 0x01, 0x10, 0x80, 0xFE};
  std::memcpy(&target.codeMemory[0x100], code, sizeof code);
  target.codeMemory[0x110] = 0x21;  // AJMP 0100
  target.codeMemory[0x111] = 0x00;
  target.codeMemory[0x112] = 0x22;
  writeFile(workDirectory() + "/prog.cdb", kDebugFile);
  ASSERT_EQ(output("LOAD PROG.CDB\n"), "Program symbols: 2 functions, 0 variables, 0 C lines (PROG.CDB)\n");
}

TEST(ProgramListings, DasmWritesLabelLinesAndNamesTargets) {
  korvel_test::startSession();
  loadProgram();
  EXPECT_EQ(output("DASM 100 TO 112\n"),
            "               main:\n"
            "               0100H   120110  LCALL 0110       ; helper\n"
            "               0103H   80FE    SJMP FE          ; main+3\n"
            "               0105H   00      NOP\n"
            "               0106H   00      NOP\n"
            "               0107H   00      NOP\n"
            "               0108H   00      NOP\n"
            "               0109H   00      NOP\n"
            "               010AH   00      NOP\n"
            "               010BH   00      NOP\n"
            "               010CH   00      NOP\n"
            "               010DH   00      NOP\n"
            "               010EH   00      NOP\n"
            "               010FH   00      NOP\n"
            "               helper:\n"
            "               0110H   2100    AJMP 0100        ; main\n"
            "               0112H   22      RET\n");
  // A target no function holds has no name.
  target.codeMemory[0x104] = 0x10;
  EXPECT_EQ(output("DASM 103\n"), "               0103H   8010    SJMP 10\n");
  // A name reaches DASM itself.
  EXPECT_EQ(output("DASM .HELPER\n"), "               helper:\n               0110H   2100    AJMP 0100        ; main\n");
  // Without program symbols the listing is the plain one.
  output("RES\n");
  EXPECT_EQ(output("DASM 100\n"), "               0100H   120110  LCALL 0110\n");
}

TEST(ProgramListings, BreakAndViewShowFunctionAndOffset) {
  korvel_test::startSession();
  loadProgram();
  std::string plain = output("BR0=100\nBR1=104\nBR2=200\nBREAK\n");
  EXPECT_NE(plain.find("BR0=0100H main    BR1=0104H main+4  BR2=0200H         BR3=off"), std::string::npos) << plain;
  // From main into helper and back to the breakpoint at main.
  output("TRACE ON\nGO 100\n");
  std::string view = output("VIEW 0 TO 1\n");
  EXPECT_NE(view.find("\n-01H: main     0100H   120110  LCALL 0110"), std::string::npos) << view;
  EXPECT_NE(view.find("\n-00H: helper   0110H   2100    AJMP 0100"), std::string::npos) << view;
  output("RES\n");
  EXPECT_NE(output("BREAK\n").find("BR0=0100H         BR1=0104H         BR2=0200H         BR3=off"), std::string::npos);
  EXPECT_NE(output("VIEW 0 TO 0\n").find("\n-00H:          0110H"), std::string::npos);
}

TEST(ProgramListings, LongNamesAreCutAndKeepTheirOffset) {
  korvel_test::startSession();
  writeFile(workDirectory() + "/long.cdb",
            "M:m\nF:G$a_long_function_name$0_0$0({2}DF,SV:S),C,0,0,0,0,0\nL:G$a_long_function_name$0$0:200\n"
            "L:XG$a_long_function_name$0$0:2FF\n");
  std::memset(target.codeMemory, 0, sizeof target.codeMemory);
  output("LOAD LONG.CDB\n");
  EXPECT_NE(output("BR0=2A0\nBR1=200\nBREAK\n").find("BR0=02A0H a_lo+A0 BR1=0200H a_long_ "), std::string::npos);
}

TEST(BranchTarget, EveryJumpAndCallForm) {
  struct Case {
    uint16_t address;
    uint8_t bytes[3];
    int target;  // -1: none
  } cases[] = {
      {0x1000, {0x02, 0x12, 0x34}, 0x1234},  // LJMP
      {0x1000, {0x12, 0xAB, 0xCD}, 0xABCD},  // LCALL
      {0x17FE, {0xE1, 0x23, 0}, 0x1F23},     // AJMP: the page of the next instruction (1800h)
      {0x1000, {0x11, 0x05, 0}, 0x1005},     // ACALL
      {0x1000, {0x80, 0xFE, 0}, 0x1000},     // SJMP to itself
      {0x1000, {0x40, 0x10, 0}, 0x1012},     // JC forward
      {0x1000, {0x70, 0x80, 0}, 0x0F82},     // JNZ backward
      {0x1000, {0x20, 0x00, 0xFD}, 0x1000},  // JB
      {0x1000, {0x10, 0x00, 0x01}, 0x1004},  // JBC
      {0x1000, {0xB4, 0x01, 0x02}, 0x1005},  // CJNE A,#
      {0x1000, {0xBF, 0x01, 0x02}, 0x1005},  // CJNE R7,#
      {0x1000, {0xD5, 0x30, 0xFD}, 0x1000},  // DJNZ direct
      {0x1000, {0xDA, 0xFE, 0}, 0x1000},     // DJNZ R2
      {0xFFFE, {0x80, 0x00, 0}, 0x0000},     // past FFFFh: round to 0
      {0x1000, {0x73, 0, 0}, -1},            // JMP @A+DPTR
      {0x1000, {0x22, 0, 0}, -1},            // RET
      {0x1000, {0xE0, 0, 0}, -1},            // MOVX A,@DPTR
      {0x1000, {0xC0, 0x30, 0}, -1},         // PUSH
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int(c.bytes[0]));
    std::optional<uint16_t> target = branchTarget(c.address, c.bytes[0], c.bytes[1], c.bytes[2]);
    if (c.target < 0)
      EXPECT_FALSE(target);
    else
      EXPECT_EQ(target, c.target);
  }
}

}  // namespace
