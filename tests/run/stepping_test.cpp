// NEXT, FINISH, UNTIL and STEP COUNT end to end: where each run ends, what
// it shows, and that the new words leave every older line where it was.
#include <gtest/gtest.h>

#include <string>

#include "console/commands.h"
#include "console/handlers.h"
#include "exec/chip.h"
#include "files/object_records.h"
#include "program.h"
#include "support/session.h"
#include "target/target.h"

using korvel_test::output;
using run_test::placeCode;

namespace {

class SteppingTest : public ::testing::Test {
 protected:
  void SetUp() override { korvel_test::startSession(); }
};

const std::string kBlank15 = "               ";

// 0100: LCALL 0108; NOP; NOP; SJMP $   0108: MOV A,#05; RET
void placeCallProgram() {
  placeCode(0x0100, {0x12, 0x01, 0x08, 0x00, 0x00, 0x80, 0xFE, 0x00, 0x74, 0x05, 0x22});
}

TEST_F(SteppingTest, NextStepsOverACall) {
  placeCallProgram();
  EXPECT_EQ(output("NEXT 100\n"),
            kBlank15 + "0100H   120108  LCALL 0108\n" + kBlank15 + "...\n" + kBlank15 +
                "010AH   22      RET\n"
                "Stepped over\n"
                "Next command:  0103H   00      NOP             Time=0s 0ms 5mks\n");
  EXPECT_EQ(target.directSpace[sfr::ACC], 0x05);
  EXPECT_EQ(target.directSpace[sfr::SP], 0x07);
}

// The session of the issue: a breakpoint inside the called routine stops
// NEXT there, and a second NEXT (on the RET, no call) is one step.
TEST_F(SteppingTest, NextOverACallStopsAtABreakpointInside) {
  placeCallProgram();
  EXPECT_EQ(output("BR0=10A\nNEXT 100\nNEXT\n"),
            kBlank15 + "0100H   120108  LCALL 0108\n" + kBlank15 + "...\n" + kBlank15 +
                "0108H   7405    MOV A,#05\n"
                "Meet Break\n"
                "Next command:  010AH   22      RET             Time=0s 0ms 3mks\n" +
                kBlank15 + "010AH   22      RET\n"
                "Next command:  0103H   00      NOP             Time=0s 0ms 5mks\n");
}

TEST_F(SteppingTest, NextOnAnyOtherInstructionIsAStep) {
  placeCallProgram();
  const std::string next = output("NEXT 108\n");
  korvel_test::startSession();
  placeCallProgram();
  EXPECT_EQ(next, output("STEP 108\n"));
}

// ACALL, and a routine that calls itself: NEXT ends only when the outer
// call has returned, at the SP it started with.
TEST_F(SteppingTest, NextWaitsForTheSameStackDepth) {
  // 0200: MOV R7,#03; ACALL 0206; SJMP $   0206: DJNZ R7,0209 ... RET
  //                                         0209: ACALL 0206; RET
  placeCode(0x0200, {0x7F, 0x03, 0x51, 0x06, 0x80, 0xFE, 0xDF, 0x01, 0x22, 0x51, 0x06, 0x22});
  output("STEP 200\n");
  const std::string shown = output("NEXT\n");
  EXPECT_NE(shown.find("Stepped over"), std::string::npos) << shown;
  EXPECT_EQ(target.pc, 0x0204);
  EXPECT_EQ(target.directSpace[sfr::SP], 0x07);
  EXPECT_EQ(target.directSpace[7], 0x00);
}

TEST_F(SteppingTest, FinishRunsToTheReturnOfTheCurrentRoutine) {
  // 0300: LCALL 0306; SJMP $   0306: LCALL 030A; RET   030A: INC A; RET
  placeCode(0x0300, {0x12, 0x03, 0x06, 0x80, 0xFE, 0x00, 0x12, 0x03, 0x0A, 0x22, 0x04, 0x22});
  output("STEP 300\n");  // into the outer routine
  EXPECT_EQ(output("FINISH\n"),
            kBlank15 + "0306H   12030A  LCALL 030A\n" + kBlank15 + "...\n" + kBlank15 +
                "0309H   22      RET\n"
                "Returned\n"
                "Next command:  0303H   80FE    SJMP FE         Time=0s 0ms 9mks\n");
  EXPECT_EQ(target.directSpace[sfr::ACC], 0x01);
}

TEST_F(SteppingTest, UntilRunsFromThePcToTheAddress) {
  // 0400: MOV R0,#03; DJNZ R0,$; INC A; SJMP $
  placeCode(0x0400, {0x78, 0x03, 0xD8, 0xFE, 0x04, 0x80, 0xFE});
  output("PC=400\n");
  EXPECT_EQ(output("UNTIL 404\n"),
            kBlank15 + "0400H   7803    MOV R0,#03\n" + kBlank15 + "...\n" + kBlank15 +
                "0402H   D8FE    DJNZ R0,FE\n"
                "Reached 0404H\n"
                "Next command:  0404H   04      INC A           Time=0s 0ms 7mks\n");
  // On the address itself it goes round the loop once.
  output("PC=402\nR0=2\n");
  EXPECT_NE(output("UNTIL 402\n").find("Reached 0402H"), std::string::npos);
  EXPECT_EQ(target.directSpace[0], 0x01);
}

TEST_F(SteppingTest, StepCountRunsThatManyInstructions) {
  placeCode(0x0500, {0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x80, 0xFE});
  output("PC=500\n");
  EXPECT_EQ(output("STEP COUNT 3\n"),
            kBlank15 + "0500H   04      INC A\n" + kBlank15 + "...\n" + kBlank15 +
                "0502H   04      INC A\n"
                "Stepped 3 instructions\n"
                "Next command:  0503H   04      INC A           Time=0s 0ms 3mks\n");
  output("STEP COUNT 10T\n");
  EXPECT_EQ(target.directSpace[sfr::ACC], 12);  // and the SJMP
  EXPECT_EQ(target.pc, 0x050C);
  // A breakpoint ends it sooner.
  output("PC=500\nBR1=502\n");
  EXPECT_NE(output("STEP COUNT 5\n").find("Meet Break"), std::string::npos);
  EXPECT_EQ(target.pc, 0x0502);
}

// The keyboard is looked at before the first instruction, as in GO: an ESC
// waiting there stops the run before the call.
TEST_F(SteppingTest, EscapeStopsAStepOverAnEndlessCall) {
  // LCALL 0603; SJMP $ (0603: SJMP $)
  placeCode(0x0600, {0x12, 0x06, 0x03, 0x80, 0xFE});
  EXPECT_EQ(output("NEXT 600\n\x1b"), kBlank15 +
                                          "0600H   120603  LCALL 0603\n"
                                          "Abort with Escape\n"
                                          "Next command:  0600H   120603  LCALL 0603      Time=0s 0ms 0mks\n");
  EXPECT_NE(output("FINISH\n\x1b").find("Abort with Escape"), std::string::npos);
  EXPECT_NE(output("UNTIL 0\n\x1b").find("Abort with Escape"), std::string::npos);
}

TEST_F(SteppingTest, MacroLinesRunTheStepWords) {
  placeCallProgram();
  output("PC=100\nDEFINE :S\nSTEP COUNT 2\nNEXT\nUNTIL 105\nEM\n");
  const std::string shown = output(":S\n");
  EXPECT_EQ(shown.find("ERROR"), std::string::npos) << shown;
  EXPECT_EQ(target.pc, 0x0105);
}

TEST_F(SteppingTest, BadFormsAreSyntaxErrors) {
  placeCallProgram();
  output("PC=100\n");
  for (const char* line : {"NEXT 1 TO 2\n", "NEXT 1 2\n", "NEXT X\n", "NEXTX\n", "FINISH 3\n", "FINISHED\n",
                           "UNTIL\n", "UNTIL 1 X\n", "UNTIL 1 TO 2\n", "UNTIL1\n", "STEP COUNT\n",
                           "STEP COUNT 0\n", "STEP COUNT G\n", "STEP COUNT 1 2\n"}) {
    EXPECT_EQ(output(line), "ERROR 80: Syntax error\n") << line;
    EXPECT_EQ(target.pc, 0x0100) << line;
  }
  EXPECT_EQ(output("STEP COUNT 10000\n"), "ERROR 81: Syntax error\n");
  // An address above FFFFh is refused, not run to as its low 16 bits.
  EXPECT_EQ(output("UNTIL 10105\n"), "ERROR 81: Syntax error\n");
  EXPECT_EQ(target.pc, 0x0100);
}

// The new words reach their handlers; the lines around them that reached a
// row before (or none) still do. That no row shadows another is the command
// table's own test.
TEST(SteppingDispatch, NewWordsReachTheirHandlers) {
  struct Case {
    const char* line;
    Handler handler;  // nullptr: no row
  };
  const Case cases[] = {
      {"NEXT", handleNext},     {"NEXT 100", handleNext}, {"FINISH", handleFinish}, {"UNTIL 72", handleUntil},
      {"STEP COUNT 5", handleGo}, {"STEP", handleGo},     {"FILL", handleFill},     {"FILLX", handleFill},
      {"FI", nullptr},          {"FIN", nullptr},         {"NE", nullptr},          {"UN", nullptr},
      {"N", nullptr},           {"U", nullptr},
  };
  for (const Case& c : cases) {
    const CommandRow* row = findCommandRow(c.line);
    EXPECT_EQ(row ? row->handler : nullptr, c.handler) << c.line;
  }
}

}  // namespace

namespace {

using korvel_test::workDirectory;
using korvel_test::writeFile;

// main: line 3 MOV A,#1; line 4 LCALL f; line 5 INC A; line 6 SJMP $
// f:    line 10 MOV R7,#3; line 11 DJNZ R7,$; line 12 RET
constexpr char kLinesDebugFile[] =
    "M:prog\n"
    "F:G$main$0_0$0({2}DF,SV:S),C,0,0,0,0,0\n"
    "F:G$f$0_0$0({2}DF,SV:S),C,0,0,0,0,0\n"
    "L:G$main$0$0:100\n"
    "L:G$f$0$0:110\n"
    "L:C$prog.c$3$1_0$1:100\n"
    "L:C$prog.c$4$1_0$1:102\n"
    "L:C$prog.c$5$1_0$1:105\n"
    "L:C$prog.c$6$1_0$1:106\n"
    "L:C$prog.c$10$1_0$2:110\n"
    "L:C$prog.c$11$1_0$2:112\n"
    "L:C$prog.c$12$1_0$2:114\n"
    "L:XG$main$0$0:107\n"
    "L:XG$f$0$0:114\n";

class SourceLineStepping : public ::testing::Test {
 protected:
  void SetUp() override {
    korvel_test::startSession();
    const std::string code("\x74\x01\x12\x01\x10\x04\x80\xFE\x00\x00\x00\x00\x00\x00\x00\x00\x7F\x03\xDF\xFE\x22", 21);
    writeFile(workDirectory() + "/prog.omf", files_test::moduleHeader("PROG") + files_test::content(0x100, code) +
                                                 files_test::moduleEnd("PROG"));
    writeFile(workDirectory() + "/prog.cdb", kLinesDebugFile);
    output("LOAD PROG.OMF\nPC=100\n");
  }
};

TEST_F(SourceLineStepping, StepLineGoesIntoCallsAndNextLineOverThem) {
  const struct {
    const char* line;
    uint16_t pc;
    const char* where;
  } steps[] = {
      {"STEP LINE\n", 0x0102, "C line prog.c:4"},   {"STEP LINE\n", 0x0110, "C line prog.c:10"},
      {"NEXT LINE\n", 0x0112, "C line prog.c:11"},  {"NEXT LINE\n", 0x0114, "C line prog.c:12"},
      {"NEXT LINE\n", 0x0105, "C line prog.c:5"},
  };
  for (const auto& s : steps) {
    const std::string shown = output(s.line);
    EXPECT_EQ(target.pc, s.pc) << s.line << shown;
    EXPECT_NE(shown.find(std::string(s.where) + "\n"), std::string::npos) << shown;
  }
  EXPECT_EQ(target.directSpace[7], 0x00);  // the loop of line 11 ran through
  output("PC=102\n");
  EXPECT_NE(output("NEXT LINE\n").find("C line prog.c:5"), std::string::npos);
  EXPECT_EQ(target.pc, 0x0105);
  EXPECT_EQ(target.directSpace[sfr::SP], 0x07);
}

TEST_F(SourceLineStepping, ABreakpointInTheCallStopsNextLine) {
  output("PC=102\nBR0=112\n");
  EXPECT_NE(output("NEXT LINE\n").find("Meet Break"), std::string::npos);
  EXPECT_EQ(target.pc, 0x0112);
}

TEST(SourceLineSteppingErrors, NeedTheLinesAndTheBareForm) {
  korvel_test::startSession();
  EXPECT_EQ(output("STEP LINE\n"), "No C lines are loaded (LOAD a program with its .cdb)\nERROR 80: Syntax error\n");
  EXPECT_EQ(output("NEXT LINE\n"), "No C lines are loaded (LOAD a program with its .cdb)\nERROR 80: Syntax error\n");
  EXPECT_EQ(output("STEP LINE 5\n"), "ERROR 80: Syntax error\n");
  EXPECT_EQ(output("NEXT LINE X\n"), "ERROR 80: Syntax error\n");
}

}  // namespace

namespace {

// The session of the issue: inside timer 0's interrupt routine, FINISH runs
// to its RETI and stops back in the interrupted loop.
TEST(SteppingInterrupts, FinishStepsOutOfAnInterruptRoutine) {
  korvel_test::startSession();
  placeCode(0x0000, {0x02, 0x00, 0x30});
  placeCode(0x000B, {0x02, 0x00, 0x50});
  // TMOD=02h, TH0=TL0=F0h, ET0, EA, TR0; then INC R5 round and round.
  placeCode(0x0030, {0x75, 0x89, 0x02, 0x75, 0x8C, 0xF0, 0x75, 0x8A, 0xF0, 0xD2, 0xA9, 0xD2, 0xAF, 0xD2, 0x8C,
                     0x0D, 0x80, 0xFD});
  // INC R4; INC R4; CLR TR0; RETI
  placeCode(0x0050, {0x0C, 0x0C, 0xC2, 0x8C, 0x32});
  output("CHIP 8051\nBR0=50\n");
  EXPECT_NE(output("GO 0\n").find("Meet Break"), std::string::npos);
  EXPECT_EQ(target.pc, 0x0050);
  EXPECT_NE(chip.inProgress, 0);
  const std::string shown = output("BR0 OFF\nFINISH\n");
  EXPECT_NE(shown.find("0054H   32      RETI\nReturned\n"), std::string::npos) << shown;
  EXPECT_TRUE(target.pc == 0x003F || target.pc == 0x0040) << std::hex << target.pc;
  EXPECT_EQ(target.directSpace[sfr::SP], 0x07);
  EXPECT_EQ(chip.inProgress, 0);
  EXPECT_EQ(target.directSpace[4], 0x02);
}

}  // namespace
