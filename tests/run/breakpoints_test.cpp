// BREAK and the BR commands: the settings, the overview and the stops.
#include <gtest/gtest.h>

#include "exec/breakpoints.h"
#include "program.h"
#include "support/session.h"
#include "target/target.h"

using korvel_test::output;
using run_test::placeCode;
using run_test::placeNops;

namespace {

class BreakTest : public ::testing::Test {
 protected:
  void SetUp() override { korvel_test::startSession(); }
};

// The plain view drops trailing blanks; these are the overview lines so.
TEST_F(BreakTest, OverviewAfterEachSetting) {
  struct Case {
    const char* commands;
    const char* overview;
  } cases[] = {
      {"",
       "BRB=off  BRI=off  BRV=off                   BRR=off\n"
       "BR0=off           BR1=off           BR2=off           BR3=off\n"},
      {"BR2=0800\nBRB ON\nBRI ON\n",
       "BRB=on   BRI=on   BRV=off                   BRR=off\n"
       "BR0=off           BR1=off           BR2=0800H         BR3=off\n"},
      {"BRV ON\nBRR 100 TO 1FF\nBR0=1234\nBR0 OFF\n",
       "BRB=off  BRI=off  BRV=on  (i[E0H] = FFH)    BRR=0100H TO 01FFH\n"
       "BR0=off (1234H)   BR1=off           BR2=off           BR3=off\n"},
      {"BRV MORE\nBRV LESS\nBRV EQUAL\nBRV 30\nBRV=7\nBRR=300,200\nBRR OFF\n",
       "BRB=off  BRI=off  BRV=off (i[30H]>=<07H)    BRR=off\n"
       "BR0=off           BR1=off           BR2=off           BR3=off\n"},
      {"BRR=200,300\nBRR OFF\nBR3=FFFF\n",
       "BRB=off  BRI=off  BRV=off                   BRR=off (0200H TO 0300H)\n"
       "BR0=off           BR1=off           BR2=off           BR3=FFFFH\n"},
  };
  for (const Case& c : cases) {
    korvel_test::startSession();
    EXPECT_EQ(output(c.commands), "") << c.commands;
    EXPECT_EQ(output("BREAK\n"), c.overview) << c.commands;
    EXPECT_EQ(output("BR\n"), c.overview) << c.commands;
  }
}

TEST_F(BreakTest, SingleBreakpointForms) {
  EXPECT_EQ(output("BR1 ON\n"), "ERROR 85: Syntax error\n");
  EXPECT_EQ(breakpoints.breakFlags, 0);
  output("BR1=4321\nBR1 OFF\n");
  EXPECT_EQ(output("BR1\n"), "BR1=off (4321H)\n");
  output("BR1 ON\n");
  EXPECT_EQ(output("BR1\n"), "BR1=4321H\n");
  output("BR1 REMOVE\n");
  EXPECT_EQ(output("BR1\n"), "BR1=off\n");
  EXPECT_EQ(breakpoints.breakAddress[1], kNoAddress);
  // Two values, digits 4 to 9 and unknown words change nothing.
  EXPECT_EQ(output("BR1=1,2\nBR7=100\nBR2 FOO\nBRX ON\n"), "");
  EXPECT_EQ(breakpoints.breakFlags, 0);
}

TEST_F(BreakTest, OffAndOnAgainRestoreWhatHasAnAddress) {
  output("BR0=100\nBR2=200\nBR2 OFF\nBR3=300\nBR3 REMOVE\nBRR 500 TO 600\nBRB ON\nBRV ON\n");
  output("BREAK OFF\n");
  EXPECT_EQ(breakpoints.breakFlags & breakflag::kKinds, 0);
  EXPECT_EQ(breakpoints.breakFlags & breakflag::kComparisons, breakflag::kEqual);
  output("BREAK ON\n");
  EXPECT_EQ(breakpoints.breakFlags, breakflag::kEqual | 0x0001 | 0x0004 | breakflag::kRange);
  // A range of one address is not taken back by ON.
  output("BRR 700 TO 700\nBREAK OFF\nBREAK ON\n");
  EXPECT_EQ(breakpoints.breakFlags & breakflag::kRange, 0);
  output("BREAK REMOVE\n");
  EXPECT_EQ(breakpoints.rangeStart, kNoAddress);
  for (uint16_t address : breakpoints.breakAddress) EXPECT_EQ(address, kNoAddress);
  EXPECT_EQ(output("BRR ON\n"), "ERROR 85: Syntax error\n");
  EXPECT_EQ(output("BRR\n"), "BRR=off\n");
  EXPECT_EQ(output("BRR ON=10,20\n"), "");
  EXPECT_EQ(output("BRR\n"), "BRR=0010H TO 0020H\n");
}

TEST_F(BreakTest, ValueBreakpointSettings) {
  output("BRV ON\n");
  EXPECT_EQ(breakpoints.watchRegister, regcode::kAcc);
  EXPECT_EQ(breakpoints.watchValue, 0xFF);
  EXPECT_EQ(breakpoints.breakFlags, breakflag::kValue | breakflag::kEqual);
  struct Case {
    const char* line;
    uint8_t watchRegister;
  } cases[] = {{"BRV 30\n", 0x30}, {"BRV 90\n", 0x30}, {"BRV R5\n", 0xD5}, {"BRV P2\n", 0xC2},
               {"BRV ISP\n", 0xE3}, {"BRV ACC\n", 0xE0}, {"BRV PSW=12\n", 0xE4}};
  for (const Case& c : cases) {
    output(c.line);
    EXPECT_EQ(breakpoints.watchRegister, c.watchRegister) << c.line;
  }
  EXPECT_EQ(breakpoints.watchValue, 0x12);
  output("BRV REMOVE\n");
  EXPECT_EQ(breakpoints.breakFlags, 0);
  EXPECT_EQ(breakpoints.watchRegister, regcode::kAcc);
  EXPECT_EQ(breakpoints.watchValue, 0x12);
  output("BRV MORE\nBRV ON\n");
  EXPECT_EQ(breakpoints.breakFlags, breakflag::kValue | breakflag::kMore);
}

// The stops themselves, one program per condition.
TEST_F(BreakTest, AddressBreakpointStopsOnTheJumpTarget) {
  placeCode(0x0100, {0x02, 0x02, 0x00});  // LJMP 0200
  placeNops(0x0200, 4);
  output("BR1=200\n");
  EXPECT_EQ(output("GO 100\n"),
            "               0100H   020200  LJMP 0200\n"
            "Meet Break\n"
            "Next command:  0200H   00      NOP             Time=0s 0ms 2mks\n");
  EXPECT_EQ(target.pc, 0x0200);
  // Going on from the breakpoint executes the instruction there first.
  output("GO 200 TO 202\n");
  EXPECT_EQ(target.pc, 0x0202);
}

TEST_F(BreakTest, StepOntoABreakpointSaysSo) {
  placeNops(0x0100, 2);
  output("BR0=101\n");
  EXPECT_EQ(output("STEP 100\n"),
            "               0100H   00      NOP\n"
            "Meet Break\n"
            "Next command:  0101H   00      NOP             Time=0s 0ms 1mks\n");
}

TEST_F(BreakTest, RangeStopsWhereTheJumpLands) {
  placeCode(0x0000, {0x00, 0x02, 0x01, 0x50});  // NOP; LJMP 0150
  placeNops(0x0150, 1);
  output("BRR 100 TO 1FF\n");
  EXPECT_EQ(output("GO 0\n"),
            "               0000H   00      NOP\n"
            "               ...\n"
            "               0001H   020150  LJMP 0150\n"
            "Meet Break\n"
            "Next command:  0150H   00      NOP             Time=0s 0ms 3mks\n");
  EXPECT_EQ(target.pc, 0x0150);
}

TEST_F(BreakTest, BranchBreakpointStopsAfterTakenJumpsOnly) {
  // DJNZ R0 falls through when R0 was 1; JZ is taken with A = 0.
  placeCode(0x0100, {0x78, 0x01, 0xD8, 0xFE, 0x60, 0x10});
  placeNops(0x0116, 1);
  output("BRB ON\nBRI ON\n");
  output("GO 100\n");
  EXPECT_EQ(target.pc, 0x0116);
  // BRI alone never stops a run.
  output("BRB OFF\n");
  placeNops(0xFF00, 0x100);
  output("GO FF00\n");
  EXPECT_EQ(target.pc, 0xFFFF);
}

TEST_F(BreakTest, ValueBreakpointWithEqualAndMore) {
  placeCode(0x0100, {0x04, 0x80, 0xFD});  // INC A; SJMP back
  output("BRV EQUAL\nBRV MORE\nBRV=05\nBRV ON\n");
  output("GO 100\n");
  EXPECT_EQ(target.directSpace[sfr::ACC], 0x05);
  // Already above the value: the next instruction that leaves it so stops.
  output("GO 100\n");
  EXPECT_EQ(target.directSpace[sfr::ACC], 0x06);
}

// Each kind of register, read straight or through the register read.
TEST_F(BreakTest, ValueBreakpointOnEveryKindOfRegister) {
  // MOV 30h,#11; MOV SP,#50; MOV 50h,#22; MOV P1,#33; MOV IE,#44; NOP
  placeCode(0x0100, {0x75, 0x30, 0x11, 0x75, 0x81, 0x50, 0x75, 0x50, 0x22, 0x75, 0x90, 0x33, 0x75, 0xA8, 0x44, 0x00});
  struct Case {
    const char* settings;
    uint16_t pc;
  } cases[] = {
      {"BRV 30\nBRV EQUAL=11\n", 0x0103}, {"BRV SP\nBRV EQUAL=50\n", 0x0106},
      {"BRV ISP\nBRV EQUAL=22\n", 0x0109}, {"BRV P1\nBRV EQUAL=33\n", 0x010C},
      {"BRV IE\nBRV EQUAL=44\n", 0x010F},
  };
  for (const Case& c : cases) {
    target.directSpace[0x30] = target.directSpace[0x50] = target.directSpace[sfr::IE] = 0;
    target.directSpace[sfr::SP] = 0x07;
    output(std::string("BRV REMOVE\n") + c.settings + "BRV ON\n");
    output("GO 100 TO 110\n");
    EXPECT_EQ(target.pc, c.pc) << c.settings;
  }
}

TEST_F(BreakTest, ValueBreakpointOnARegisterOfTheActiveBank) {
  // SETB RS1 (bank 2); INC R3; DJNZ R7 back to the INC; NOP
  placeCode(0x0100, {0xD2, 0xD4, 0x0B, 0xDF, 0xFD, 0x00});
  target.directSpace[0x03] = 0x90;
  target.directSpace[0x13] = 0x00;
  output("BRV R3\nBRV LESS=80\nBRV ON\n");
  output("GO 100 TO 105\n");
  EXPECT_EQ(target.pc, 0x0102);
  target.directSpace[0x13] = 0x3E;
  target.directSpace[0x17] = 0x10;
  output("BRV REMOVE\nBRV R3\nBRV EQUAL=40\nBRV ON\n");
  output("GO 102 TO 105\n");
  EXPECT_EQ(target.pc, 0x0103);
  EXPECT_EQ(target.directSpace[0x13], 0x40);
}

// GO tests breakpoints from a plan it makes of the settings: each run must
// stop by the settings of its own time, wherever the keyboard is looked at.
TEST_F(BreakTest, EachRunStopsByTheSettingsOfItsTime) {
  placeNops(0x0000, 0x1100);
  placeNops(0xFFE0, 0x20);
  struct Case {
    const char* settings;
    const char* run;
    uint16_t pc;  // where the run ends
    bool met;
  } cases[] = {
      {"BR0=0800\n", "GO 0 TO 1000\n", 0x0800, true},
      {"BR0 OFF\n", "GO 0 TO 1000\n", 0x1000, false},
      {"BR0 ON\n", "GO 0 TO 1000\n", 0x0800, true},
      {"BR0=0C00\n", "GO 0 TO 1000\n", 0x0C00, true},
      // The 4096th instruction of the run meets it, just before a look at
      // the keyboard; a breakpoint on the stop address is met, too.
      {"BREAK REMOVE\nBR3=1000\n", "GO 0\n", 0x1000, true},
      {"", "GO 0 TO 1000\n", 0x1000, true},
      {"BREAK REMOVE\nBRR=200,100\n", "GO 0 TO 1000\n", 0x1000, false},
      {"BRR 0FF0 TO 0FFF\n", "GO 0 TO 1000\n", 0x0FF0, true},
      {"BREAK OFF\n", "GO 0 TO 1000\n", 0x1000, false},
      {"BRR FFF0 TO FFFF\n", "GO FFE0\n", 0xFFF0, true},
      {"BRR OFF\nBRV=1\nBRV IE\nBRV ON\n", "GO FFE0\n", 0xFFFF, false},
      // OFF switches the value breakpoint off (ACC is 00h all along).
      {"BREAK REMOVE\nBRV=0\nBRV ON\nBRV OFF\n", "GO 0 TO 1000\n", 0x1000, false},
      // A range of one address stops there.
      {"BREAK REMOVE\nBRR 800 TO 800\n", "GO 0 TO 1000\n", 0x0800, true},
      // REMOVE forgets the range: ON has nothing to switch on again.
      {"BREAK REMOVE\nBRR 800 TO 900\nBRR REMOVE\nBRR ON\n", "GO 0 TO 1000\n", 0x1000, false},
  };
  for (const Case& c : cases) {
    output(c.settings);
    std::string shown = output(c.run);
    EXPECT_EQ(target.pc, c.pc) << c.settings << c.run;
    EXPECT_EQ(shown.find("Meet Break") != std::string::npos, c.met) << c.settings << c.run << shown;
  }
}

}  // namespace
