// GO, STEP and S end to end: what the run leaves in the target and what it
// shows.
#include <gtest/gtest.h>

#include "console/handlers.h"
#include "console/params.h"
#include "console/state.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "program.h"
#include "support/session.h"
#include "target/target.h"

using korvel_test::output;
using run_test::placeCode;
using run_test::placeNops;

namespace {

// Each test starts from a new session and places its own program, since code memory may still hold
// an earlier test's bytes.
class GoTest : public ::testing::Test {
 protected:
  void SetUp() override { korvel_test::startSession(); }
};

// As wide as "Next command:  ", so the address of an executed instruction stands right above the
// address of the next one.
constexpr const char* kBlank15 = "               ";

// STEP with an address sets the starting point, and a bare S goes on from the PC the first step
// left. The time adds up over both: 1mks after MOV A,#01 and 2mks after MOV B,A.
TEST_F(GoTest, StepShowsTheInstructionAndTheNextOne) {
  placeCode(0x0100, {0x74, 0x01, 0xF5, 0xF0, 0x00});
  EXPECT_EQ(output("STEP 100\n"),
            std::string(kBlank15) + "0100H   7401    MOV A,#01\n"
                                    "Next command:  0102H   F5F0    MOV B,A         Time=0s 0ms 1mks\n");
  EXPECT_EQ(target.pc, 0x0102);
  EXPECT_EQ(target.directSpace[sfr::ACC], 0x01);
  EXPECT_EQ(output("S\n"),
            std::string(kBlank15) + "0102H   F5F0    MOV B,A\n"
                                    "Next command:  0104H   " +
                "00      NOP             Time=0s 0ms 2mks\n");
  EXPECT_EQ(target.directSpace[sfr::B], 0x01);
}

// Labels in the label colour (light cyan on blue), the rest in the normal
// colour (light grey on blue).
TEST_F(GoTest, AddressesAndLabelsInTheLabelColour) {
  placeCode(0x0100, {0x74, 0x01, 0xF5, 0xF0});
  // The report must begin in the top row, because the colours are read from rows 1 and 2 below.
  platform::screenClear();
  // The handler is called directly here, so the test has to fill and split the command line itself
  // before handleGo can read its parameters.
  commandLine = "STEP 100";
  splitCommandLine();
  handleGo(*findCommandRow("STEP"));
  auto colours = [](int row) {
    std::string text;
    // Rows are counted from 1 and cells from 0, hence row - 1. Each cell becomes L for the label
    // colour or n for anything else, so a whole row compares as one string.
    for (int column = 0; column < 60; ++column)
      text += platform::screen.cells[row - 1][column].attribute == 0x1B ? 'L' : 'n';
    return text;
  };
  EXPECT_EQ(colours(1), std::string(15, 'n') + "LLLLL" + std::string(40, 'n'));
  // The first 20 columns are the 15 of "Next command:  " and the 5 of the address. The 27 after
  // them hold the instruction and its filler, then come the 5 of "Time=" and 8 columns of the time
  // itself.
  EXPECT_EQ(colours(2), std::string(20, 'L') + std::string(27, 'n') + "LLLLL" + std::string(8, 'n'));
}

TEST_F(GoTest, GoStopsBeforeTheStopAddress) {
  // MOV R0,#03; DJNZ R0,$ ; NOP
  placeCode(0x0200, {0x78, 0x03, 0xD8, 0xFE, 0x00});
  // The report shows the first and the last executed instruction, with dots for those between. MOV
  // takes 1 cycle and DJNZ takes 2 on each of its three passes, which gives the 7mks.
  EXPECT_EQ(output("GO 200 TO 204\n"),
            std::string(kBlank15) + "0200H   7803    MOV R0,#03\n" + kBlank15 + "...\n" + kBlank15 +
                "0202H   D8FE    DJNZ R0,FE\n"
                "Next command:  0204H   00      NOP             Time=0s 0ms 7mks\n");
  EXPECT_EQ(target.pc, 0x0204);
  EXPECT_EQ(target.directSpace[0], 0x00);
}

TEST_F(GoTest, GoOnTheStopAddressExecutesNothing) {
  placeCode(0x0100, {0x04});
  // The instruction at the start is shown even though it isn't executed; the time of 0mks and the
  // untouched ACC tell that nothing ran.
  EXPECT_EQ(output("GO 100 TO 100\n"),
            std::string(kBlank15) + "0100H   04      INC A\n"
                                    "\n"
                                    "Next command:  0100H   04      INC A           Time=0s 0ms 0mks\n");
  EXPECT_EQ(target.directSpace[sfr::ACC], 0x00);
  // The notice was only for the time of the run.
  for (int row = 1; row <= platform::kScreenRows; ++row)
    EXPECT_EQ(platform::screenRowText(row).find("press ESC"), std::string::npos);
}

TEST_F(GoTest, TheLogGetsTheReportButNotTheNotice) {
  placeCode(0x0100, {0x00, 0x00});
  korvel_test::writeFile(korvel_test::workDirectory() + "/keep", "");  // the directory test of LIST needs a file
  // The log begins with the command after the LIST that opens it and still includes the LIST END
  // that closes it.
  output("LIST RUN.LOG\nGO 100 TO 101\nLIST END\n");
  EXPECT_EQ(korvel_test::readFile(korvel_test::workDirectory() + "/RUN.LOG"),
            "demo> GO 100 TO 101\n" + std::string(kBlank15) +
                "0100H   00      NOP\n"
                "\n"
                "Next command:  0101H   00      NOP             Time=0s 0ms 1mks\n"
                "demo> LIST END\n");
}

// The length counts from the start address and the stop address is the last byte of that stretch:
// 300h + 4 - 1 = 303h. The NOP at 303h itself isn't executed.
TEST_F(GoTest, LengthFormGivesTheStopAddress) {
  placeNops(0x0300, 4);
  output("GO 300 LENGTH 4\n");
  EXPECT_EQ(target.pc, 0x0303);
}

TEST_F(GoTest, EscapeStopsAnEndlessLoop) {
  placeCode(0x0100, {0x80, 0xFE});  // SJMP $
  // The ESC already waits behind the command line when the run begins, so it stops GO before the
  // first instruction and the time stays at 0mks.
  EXPECT_EQ(output("GO 100\n\x1b"),
            std::string(kBlank15) + "0100H   80FE    SJMP FE\n"
                                    "Abort with Escape\n"
                                    "Next command:  0100H   80FE    SJMP FE         Time=0s 0ms 0mks\n");
  // The ESC was taken by GO, not left for the next command line.
  EXPECT_EQ(output("TRACE\n"), "TRACE=off     R0   R1   ACC    PSW\n");
}

// GO runs in a loop of its own for each choice of tracing and breakpoints:
// ESC stops every one of them (the breakpoint is never met).
TEST_F(GoTest, EscapeStopsEveryKindOfRun) {
  placeCode(0x0100, {0x80, 0xFE});  // SJMP $
  for (const char* settings : {"", "BR0=8000\n", "TRACE ON\n", "TRACE ON\nBR0=8000\n", "PROFILE ON\n",
                               "PROFILE ON\nTRACE ON\nBR0=8000\n"}) {
    // A new session for each round, so that tracing, profiling or a breakpoint from the round
    // before doesn't mix into this one.
    korvel_test::startSession();
    placeCode(0x0100, {0x80, 0xFE});
    output(settings);
    std::string shown = output("GO 100\n\x1b");
    EXPECT_NE(shown.find("Abort with Escape\n"), std::string::npos) << settings << shown;
    EXPECT_EQ(target.pc, 0x0100) << settings;
    // An ESC left in the keyboard would be read by the next command line.
    EXPECT_FALSE(platform::keyWaiting()) << settings;
  }
}

TEST_F(GoTest, EscapeDuringStepStopsBeforeTheInstruction) {
  placeCode(0x0100, {0x04});
  // ACC isn't checked here: the PC still at 0100h and the time of 0mks show that INC A didn't run.
  EXPECT_EQ(output("STEP 100\n\x1b"),
            std::string(kBlank15) + "0100H   04      INC A\n"
                                    "Abort with Escape\n"
                                    "Next command:  0100H   04      INC A           Time=0s 0ms 0mks\n");
}

TEST_F(GoTest, FfffIsTheImplicitStopAddress) {
  // The NOPs fill FFF0h to FFFFh; GO executes the first 15 and stops on the last. This end is no
  // breakpoint, so the report must not say Meet Break.
  placeNops(0xFFF0, 16);
  std::string shown = output("GO FFF0\n");
  EXPECT_EQ(target.pc, 0xFFFF);
  EXPECT_NE(shown.find("Next command:  FFFFH"), std::string::npos);
  EXPECT_EQ(shown.find("Meet Break"), std::string::npos);
}

TEST_F(GoTest, TimeAndLongLinesInTheStatusLine) {
  // The fields are microseconds, milliseconds, seconds, in that order. The NOP brings 998 to
  // 999mks, just short of a carry; the MOV then adds 2, which makes 1001mks and carries through
  // both units to 8s 0ms 1mks.
  target.elapsedTime = {998, 999, 7};
  // MOV RCAP2L,RCAP2H: a line of 33 characters gets no filler.
  placeCode(0x0100, {0x00, 0x85, 0xCB, 0xCA});
  // The instruction part is padded to 32 characters, so at 33 the word Time follows without a
  // blank.
  EXPECT_EQ(output("STEP 100\n"),
            std::string(kBlank15) + "0100H   00      NOP\n"
                                    "Next command:  0101H   85CBCA  MOV RCAP2L,RCAP2HTime=7s 999ms 999mks\n");
  output("S\n");
  EXPECT_EQ(target.elapsedTime.seconds, 8);
  EXPECT_EQ(target.elapsedTime.milliseconds, 0);
  EXPECT_EQ(target.elapsedTime.microseconds, 1);
}

TEST_F(GoTest, EchoBlockAfterTheRun) {
  placeCode(0x0100, {0x74, 0x5A, 0x00});  // MOV A,#5A; NOP
  target.directSpace[sfr::PSW] = 0x98;  // bank 3, carry
  target.directSpace[sfr::SP] = 0x30;
  target.directSpace[0x30] = 0x77;
  // Bank 3 lies at 18h to 1Fh. Each register gets its own number in both digits, R1=11h up to
  // R7=77h, so a wrong bank or a swapped register shows in the bank line.
  for (int n = 0; n < 8; ++n) target.directSpace[0x18 + n] = static_cast<uint8_t>(0x10 * n + n);
  target.directSpace[sfr::P1] = 0x0F;
  output("ECHO ALL\n");
  // The values are those after the step: ACC already holds 5Ah. That has four bits set, so the
  // parity bit stays clear and PSW still reads 98h.
  EXPECT_EQ(output("STEP 100\n"),
            std::string(kBlank15) +
                "0100H   745A    MOV A,#5A\n"
                "ACC=5AH   PSW=98H (10011000Y)  SP=30H DATA[SP]=77H\n"
                "P0=FFH   P1=0FH   P2=FFH   P3=FFH\n"
                "BANK 03   R0=00H R1=11H R2=22H R3=33H R4=44H R5=55H R6=66H R7=77H\n"
                "P0=FF (11111111Y)  P1=0F (00001111Y)  P2=FF (11111111Y)  P3=FF (11111111Y)\n"
                "Next command:  0102H   " +
                "00      NOP             Time=0s 0ms 1mks\n");
}

TEST_F(GoTest, EchoPartsOnTheirOwn) {
  placeNops(0x0100, 4);
  output("ECHO REGS\n");
  // Only the bank line: no empty line before it.
  std::string shown = output("STEP 100\n");
  EXPECT_NE(shown.find("NOP\nBANK 00   R0="), std::string::npos) << shown;
  // ECHO OFF must end what ECHO REGS began, so the next step reports no bank line.
  output("ECHO OFF\n");
  EXPECT_EQ(output("S\n").find("BANK"), std::string::npos);
}

TEST_F(GoTest, WordsGluedToGoAreRefused) {
  placeNops(0x0100, 4);
  // A known PC for the refused lines: none of them may move it, neither by running nor by setting
  // a start address.
  target.pc = 0x0100;
  for (const char* line : {"GO1\n", "GOTO 100\n", "GO=5\n", "GO LOOP\n", "STEP1\n"}) {
    EXPECT_EQ(output(line), "ERROR 80: Syntax error\n") << line;
    EXPECT_EQ(target.pc, 0x0100) << line;
  }
}

TEST_F(GoTest, PcWordRunsFromThePc) {
  placeNops(0x0400, 4);
  target.pc = 0x0400;
  // PC as the start address means the current program counter, so the run covers 400h and 401h and
  // stops before 402h.
  output("GO PC TO 402\n");
  EXPECT_EQ(target.pc, 0x0402);
}

}  // namespace

namespace {

// FFFFh stands for "no stop address": GO stops there, but a STEP there
// still executes its one instruction.
TEST(StepAtTheEndOfMemory, ExecutesTheInstructionThere) {
  // This test has no fixture, so it opens the session itself.
  korvel_test::startSession();
  target.codeMemory[0xFFFF] = 0x04;  // INC A
  target.directSpace[sfr::ACC] = 0;
  korvel_test::output("STEP FFFF\n");
  EXPECT_EQ(target.directSpace[sfr::ACC], 1);
  // The 16-bit PC wraps from FFFFh to 0000h after the one-byte INC A.
  EXPECT_EQ(target.pc, 0x0000);
  // GO starts on its own implicit stop address here, so it executes nothing: ACC keeps the 1 from
  // the STEP and the PC stays at FFFFh.
  korvel_test::output("GO FFFF\n");
  EXPECT_EQ(target.directSpace[sfr::ACC], 1);
  EXPECT_EQ(target.pc, 0xFFFF);
}

}  // namespace
