// The run history: going back gives exactly the state of that moment, for
// random programs and up to a million instructions back; GO BACK finds the
// last write of a watched byte; the commands and their errors.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "console/commands.h"
#include "console/handlers.h"
#include "exec/chip.h"
#include "exec/history.h"
#include "exec/run_limit.h"
#include "exec/run_loop.h"
#include "exec/trace.h"
#include "program.h"
#include "support/session.h"
#include "target/target.h"

using korvel_test::output;
using run_test::placeCode;

namespace {

// Everything a moment holds: the model, the trace buffer, the chip.
struct Moment {
  uint64_t clock;
  TargetState target;
  TraceBuffer trace;
  ChipState chip;
};

Moment now() { return {historyClock(), target, trace, chip}; }

void expectSame(const Moment& expected, const std::string& where) {
  EXPECT_EQ(historyClock(), expected.clock) << where;
  EXPECT_EQ(target.pc, expected.target.pc) << where;
  EXPECT_EQ(std::memcmp(target.directSpace, expected.target.directSpace, 256), 0) << where;
  EXPECT_EQ(std::memcmp(target.dataMemory, expected.target.dataMemory, 65536), 0) << where;
  EXPECT_EQ(std::memcmp(target.codeMemory, expected.target.codeMemory, 65536), 0) << where;
  EXPECT_EQ(target.machineCycles, expected.target.machineCycles) << where;
  EXPECT_EQ(std::memcmp(&target.elapsedTime, &expected.target.elapsedTime, sizeof(ElapsedTime)), 0) << where;
  EXPECT_EQ(std::memcmp(&trace, &expected.trace, sizeof trace), 0) << where;
  EXPECT_EQ(std::memcmp(&chip, &expected.chip, sizeof chip), 0) << where;
}

class HistoryTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { korvel_test::startSession(); }
  // The memories outlast a session: the random program goes with the test.
  void TearDown() override {
    runLimit = RunLimit{};
    std::memset(target.codeMemory, 0, sizeof target.codeMemory);
    std::memset(target.dataMemory, 0, sizeof target.dataMemory);
  }
};

// Runs forward in stretches of random length through GO's demo loop (ended
// by the run limit) and the general loop (STEP COUNT's), with a command
// changing a byte between some of them, until the clock passes until; then
// goes back to each recorded moment, the latest first. scale sets the
// runs' lengths.
void forwardThenBack(std::mt19937& random, uint64_t until, uint32_t scale = 10) {
  std::vector<Moment> moments;
  while (historyClock() < until) {
    const unsigned choice = random() % 4;
    if (choice == 0) {
      runLimit.maxCycles = 2000 * scale + random() % (20000 * scale);
      runProgram(kNoStopAddress, currentRunFlags());
      runLimit.maxCycles = 0;
    } else {
      RunGoal goal;
      goal.kind = RunGoal::kCount;
      goal.count = 1 + random() % (choice == 1 ? 20 : 9000 * scale);
      runProgram(kNoStopAddress, currentRunFlags() | runflag::kGoal, goal);
    }
    if (random() % 5 == 0) target.directSpace[0x40 + random() % 0x40] = static_cast<uint8_t>(random());
    moments.push_back(now());
  }
  // The newest first: going back drops the future it leaves.
  moments.pop_back();
  ASSERT_GE(historyClock() - moments.front().clock, until - until / 10);
  for (size_t i = moments.size(); i-- > 0;) {
    if (i % 3 != 0 && i != 0) continue;
    const uint64_t back = historyClock() - moments[i].clock;
    if (back == 0) continue;
    ASSERT_TRUE(historyStepBack(back)) << back;
    expectSame(moments[i], "back " + std::to_string(back) + " to moment " + std::to_string(i));
  }
}

// A random program over all of code memory.
TEST_P(HistoryTest, GoingBackGivesTheStateOfThatMoment) {
  std::mt19937 random(7);
  for (int a = 0; a < 0x10000; ++a) target.codeMemory[a] = static_cast<uint8_t>(random());
  for (int a = 0; a < 0x10000; ++a) target.dataMemory[a] = static_cast<uint8_t>(random());
  output(std::string("CHIP ") + GetParam() + "\nHISTORY ON\nTRACE ON\nPC=0\n");
  forwardThenBack(random, 1'100'000);
}

// A program that idles between timer interrupts, traced: the stretches of
// the runs end while the CPU sleeps as well as while it runs, and a wake
// is traced as the run loops trace it.
TEST(HistoryIdle, GoingBackWhileTheCpuIdlesGivesTheTraceOfThatMoment) {
  korvel_test::startSession();
  placeCode(0x0000, {0x02, 0x00, 0x30});  // LJMP 0030h
  placeCode(0x000B, {0x0F, 0x32});        // the timer 0 handler: INC R7; RETI
  // MOV TMOD,#02; MOV TH0,#C0; MOV IE,#82; SETB TR0; then ORL PCON,#01;
  // INC R5; SJMP back to the ORL.
  placeCode(0x0030, {0x75, 0x89, 0x02, 0x75, 0x8C, 0xC0, 0x75, 0xA8, 0x82, 0xD2, 0x8C, 0x43, 0x87, 0x01, 0x0D,
                     0x80, 0xFA});
  for (const char* model : {"8051", "8052"}) {
    std::mt19937 random(11);
    output(std::string("CHIP ") + model + "\nHISTORY OFF\nHISTORY ON\nTRACE ON\nPC=0\n");
    forwardThenBack(random, 300'000, 1);
  }
  std::memset(target.codeMemory, 0, 0x100);
  runLimit = RunLimit{};
}

INSTANTIATE_TEST_SUITE_P(Models, HistoryTest, ::testing::Values("CORE", "8052"));

class HistoryCommands : public ::testing::Test {
 protected:
  void SetUp() override { korvel_test::startSession(); }
};

// A counter in R7 and R6 writes 30h once every 197,000 instructions or so:
// GO BACK with a write watch on 30h gives the moment right after the last
// write, and again the one before.
TEST_F(HistoryCommands, GoBackFindsTheLastWrite) {
  // INC R7; CJNE R7,#0,$+12; INC R6; CJNE R6,#0,$+8; INC 31h; MOV 30h,31h; SJMP 0
  placeCode(0x0000, {0x0F, 0xBF, 0x00, 0x09, 0x0E, 0xBE, 0x00, 0x05, 0x05, 0x31, 0x85, 0x31, 0x30, 0x80, 0xF1});
  for (uint8_t address : {0x06, 0x07, 0x30, 0x31}) target.directSpace[address] = 0;
  output("HISTORY ON\nTRACE ON\nWATCH 30 WRITE\nPC=0\n");
  std::vector<Moment> writes;
  for (int i = 0; i < 5; ++i) {
    const std::string shown = output("GO\n");
    ASSERT_NE(shown.find("writes IRAM 30H"), std::string::npos) << shown;
    writes.push_back(now());
  }
  output("STEP COUNT 5000T\n");
  EXPECT_EQ(output("GO BACK\n").substr(0, 25), "Back 5000 instructions to");
  expectSame(writes[4], "the last write");
  EXPECT_NE(output("GO BACK\n").find("Watch 1: 000AH writes IRAM 30H: 03H -> 04H"), std::string::npos);
  expectSame(writes[3], "the write before");
  // Without the watch, back to the breakpoint at the write's instruction.
  output("WATCH REMOVE\nBR0=0A\n");
  EXPECT_NE(output("GO BACK\n").find("to Meet Break"), std::string::npos);
  EXPECT_EQ(target.pc, 0x000A);
}

TEST_F(HistoryCommands, StepBackShowsWhereItIs) {
  placeCode(0x0100, {0x74, 0x05, 0xC0, 0xE0, 0x04, 0x04, 0x80, 0xFE});
  output("HISTORY ON\nPC=100\nSTEP COUNT 4\n");
  EXPECT_EQ(output("STEP BACK 2\n"),
            "Back 2 instructions\n"
            "Next command:  0104H   04      INC A           Time=0s 0ms 3mks\n");
  EXPECT_EQ(target.directSpace[sfr::ACC], 0x05);
  EXPECT_EQ(output("STEP BACK\n").substr(0, 19), "Back 1 instruction\n");
  EXPECT_EQ(target.directSpace[8], 0x00);
  EXPECT_EQ(target.directSpace[sfr::SP], 0x07);
  EXPECT_EQ(output("HISTORY\n").substr(0, 31), "History on: 1 instruction back,");
  // Forward again from there: the same program, the same moments.
  output("STEP COUNT 3\n");
  EXPECT_EQ(target.directSpace[sfr::ACC], 0x07);
  EXPECT_EQ(target.directSpace[8], 0x05);
}

TEST_F(HistoryCommands, ErrorsAndTheTable) {
  EXPECT_EQ(output("HISTORY\n"), "History off\n");
  EXPECT_EQ(output("STEP BACK\n"), "The history is off: HISTORY ON records it\nERROR 80: Syntax error\n");
  output("HISTORY ON\n");
  EXPECT_EQ(output("STEP BACK 5\n"), "The history reaches back 0 instructions\nERROR 85: Syntax error\n");
  EXPECT_EQ(output("GO BACK\n"), "No breakpoint or watchpoint stop in the history\n");
  for (const char* line : {"STEP BACK 0\n", "STEP BACK X\n", "STEP BACK 100000000\n", "GO BACK 1\n",
                           "HISTORY MAYBE\n", "HISTORY ON OFF\n"})
    EXPECT_EQ(output(line), "ERROR 80: Syntax error\n") << line;
  EXPECT_EQ(findCommandRow("HISTORY")->handler, handleHistory);
  EXPECT_EQ(findCommandRow("HEL")->handler, handleHelp);
  EXPECT_EQ(findCommandRow("HI"), nullptr);
  EXPECT_EQ(findCommandRow("STEP BACK")->handler, handleGo);
}

// Macro lines reach the forms without their blanks.
TEST_F(HistoryCommands, InAMacro) {
  placeCode(0x0100, {0x04, 0x04, 0x04, 0x80, 0xFE});
  output("HISTORY ON\nPC=100\nSTEP COUNT 3\nDEFINE :B\nSTEP BACK 2\nEM\n");
  EXPECT_EQ(output(":B\n").find("ERROR"), std::string::npos);
  EXPECT_EQ(target.directSpace[sfr::ACC], 0x01);
}

}  // namespace

namespace {

// The serial receiver in the 8051 model (mode 1, timer 1 at 9600 baud)
// stores what it gets from 40h on.
void placeReceiver() {
  placeCode(0x0000, {0x75, 0x98, 0x50, 0x75, 0x89, 0x20, 0x75, 0x8D, 0xFD, 0x75, 0x8B, 0xFD, 0xD2, 0x8E, 0x78, 0x40,
                     0x30, 0x98, 0xFD, 0xE5, 0x99, 0xC2, 0x98, 0xF6, 0x08, 0x80, 0xF5});
  for (uint8_t address = 0x40; address < 0x44; ++address) target.directSpace[address] = 0;
}

std::string received() { return std::string(reinterpret_cast<const char*>(target.directSpace + 0x40), 3); }

TEST_F(HistoryCommands, TheSerialInputIsReceivedAgain) {
  placeReceiver();
  output("CHIP 8051\nHISTORY ON\nUART SEND AB\nPC=0\nSTEP COUNT 20T\n");
  const uint64_t beforeTheBytes = historyClock();
  output("STEP COUNT FFFF\n");
  EXPECT_EQ(received(), "AB\n");
  // Back, and forward again: the log gives the same bytes.
  ASSERT_TRUE(historyStepBack(historyClock() - beforeTheBytes));
  EXPECT_EQ(target.directSpace[0x40], 0);
  output("STEP COUNT FFFF\n");
  EXPECT_EQ(received(), "AB\n");
  // Back, and a command changes the state: that future is forgotten, and
  // its bytes wait in the queue again.
  ASSERT_TRUE(historyStepBack(historyClock() - beforeTheBytes));
  output("IBYTE 60=1\nSTEP COUNT FFFF\n");
  EXPECT_EQ(received(), "AB\n");
}

}  // namespace
