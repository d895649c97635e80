// DRIVE and the pins in demo mode, PERIPH, the value breakpoint on the
// peripherals' SFRs, and the new words' places in the dispatch table.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "chip_fixture.h"
#include "console/commands.h"
#include "console/handlers.h"
#include "exec/breakpoints.h"
#include "exec/chip.h"
#include "exec/pins.h"

using chip_test::place;
using chip_test::sfrByte;
using korvel_test::output;

namespace {

TEST(ChipWords, EachReachesItsHandlerAndNoOldLineMoves) {
  const struct {
    const char* line;
    Handler handler;
  } cases[] = {{"UART", handleUart},       {"UART SEND x", handleUart}, {"DRIVE P3.2=0", handleDrive},
               {"DRIVE", handleDrive},     {"PERIPH", handlePeriph},   {"CHIP 8052", handleChip},
               // Lines that share leading letters keep their rows.
               {"PIN", handlePin},         {"PUT X", handlePut},
               {"PB 0", handlePbyte},      {"DD 0", handleDdump},       {"DIR", handleDir},
               {"DASM 0", handleDasm},     {"DEFINE :A", handleDefine}};
  for (const auto& c : cases) {
    const CommandRow* row = findCommandRow(c.line);
    ASSERT_NE(row, nullptr) << c.line;
    EXPECT_EQ(row->handler, c.handler) << c.line;
  }
  for (const char* unknown : {"U", "UA", "DR", "PER", "PE"}) EXPECT_EQ(findCommandRow(unknown), nullptr) << unknown;
}

class Pins : public ::testing::Test {
 protected:
  void SetUp() override {
    korvel_test::startSession();
    output("CHIP 8051\n");
  }
};

TEST_F(Pins, APinReadsLatchAndDriveAReadModifyWriteTheLatch) {
  output("DRIVE P1 = 0F\n");
  // MOV A,P1; MOV C,P1.7; ORL P1,#00 (writes the latch back as read)
  place(0x100, {0xE5, 0x90, 0xA2, 0x97, 0x43, 0x90, 0x00, 0x80, 0xFE});
  output("GO 100 TO 107\n");
  EXPECT_EQ(sfrByte(0xE0), 0x0F);
  EXPECT_EQ(sfrByte(0xD0) & 0x80, 0);
  EXPECT_EQ(sfrByte(0x90), 0xFF);  // the latch is untouched
  EXPECT_EQ(output("DRIVE\n"),
            "P0=FFH  P1=0FH  P2=FFH  P3=FFH\nSchedule: 0 changes, 0 to come\n");
}

TEST_F(Pins, AScheduledEdgeOnInt0IsTakenAtItsCycle) {
  korvel_test::writeFile(korvel_test::workDirectory() + "/EDGES.TXT",
                         "# cycle, pin, level\n100, INT0, 0\n150, P3.2, 1\n200, T0, 0\n201, T0, 1\n");
  ASSERT_EQ(output("DRIVE FILE EDGES.TXT\n"), "");
  place(0x0003, {0x32});
  // SETB IT0; MOV TMOD,#05; SETB TR0; MOV IE,#81; loop: SJMP loop
  place(0x100, {0xD2, 0x88, 0x75, 0x89, 0x05, 0xD2, 0x8C, 0x75, 0xA8, 0x81, 0x80, 0xFE});
  output("BR0=3\nGO 100\n");
  EXPECT_EQ(target.pc, 0x0003);
  // The edge in cycle 100, polled in 101, taken at the first boundary from
  // 102 on: the SJMPs end at 8 + 2k.
  EXPECT_EQ(target.machineCycles, 102u + 2u);
  EXPECT_EQ(chip.pinDrive[3], 0xFB);        // INT0 still driven low
  EXPECT_EQ(sfrByte(0x88) & 0x02, 0);       // the vector cleared the edge's IE0
  EXPECT_EQ(chip.nextDrive, 1u);
}

TEST_F(Pins, TheCounterCountsScheduledEdges) {
  korvel_test::writeFile(korvel_test::workDirectory() + "/T0.TXT", "20,T0,0\n21,T0,1\n30,T0,0\n31,T0,1\n");
  output("DRIVE FILE T0.TXT\n");
  // MOV TMOD,#05; SETB TR0; then NOPs to cycle 40
  std::vector<uint8_t> program = {0x75, 0x89, 0x05, 0xD2, 0x8C};
  program.insert(program.end(), 37, 0x00);
  chip_test::runProgram("8051", program);
  // runProgram starts a fresh session: the schedule comes again.
  korvel_test::writeFile(korvel_test::workDirectory() + "/T0.TXT", "20,T0,0\n21,T0,1\n30,T0,0\n31,T0,1\n");
  output("CHIP 8051\nDRIVE FILE T0.TXT\nGO 100 TO " + chip_test::hex(0x100 + program.size()) + "\n");
  EXPECT_EQ(chip_test::timer0(), 2u);
}

TEST_F(Pins, BadInputIsRefusedAndChangesNothing) {
  korvel_test::writeFile(korvel_test::workDirectory() + "/GOOD.TXT", "10, P1.0, 0\n");
  output("DRIVE FILE GOOD.TXT\n");
  const struct {
    const char* content;
    const char* shown;
  } files[] = {
      {"10, P1.0, 0\n20, P9.9, 1\n", "BAD.TXT line 2: no such pin"},
      {"10, P1.0, 2\n", "BAD.TXT line 1: the level is 0 or 1"},
      {"\n# fine\n20, T1, 0\n10, T1, 1\n", "BAD.TXT line 4: the cycles must not go back"},
      {"ten, T1, 0\n", "BAD.TXT line 1: the cycle is a decimal number"},
      {"10 T1 0\n", "BAD.TXT line 1: a line is cycle, pin, level"},
  };
  for (const auto& f : files) {
    korvel_test::writeFile(korvel_test::workDirectory() + "/BAD.TXT", f.content);
    const std::string shown = output("DRIVE FILE BAD.TXT\n");
    EXPECT_NE(shown.find(f.shown), std::string::npos) << shown;
    EXPECT_EQ(driveSchedule.count, 1u) << f.content;
  }
  EXPECT_EQ(output("DRIVE FILE NONE.TXT\n"), "ERROR 30: File error\nNONE.TXT: not found\n");
  // A name that is there but is no file says so, and waits for no writer.
  ASSERT_EQ(mkfifo((korvel_test::workDirectory() + "/PIPE").c_str(), 0600), 0);
  ASSERT_EQ(mkdir((korvel_test::workDirectory() + "/SUB").c_str(), 0755), 0);
  EXPECT_EQ(output("DRIVE FILE PIPE\n"), "ERROR 30: File error\nPIPE: not a regular file\n");
  EXPECT_EQ(output("DRIVE FILE SUB\n"), "ERROR 30: File error\nSUB: not a regular file\n");
  EXPECT_NE(output("DRIVE P3.2 = 5\n").find("a pin's drive is 0 or 1"), std::string::npos);
  EXPECT_NE(output("DRIVE P5 = 1\n").find("no such pin"), std::string::npos);
  EXPECT_NE(output("DRIVE P1 = 100\n").find("a port's drive is a byte"), std::string::npos);
  EXPECT_EQ(chip.pinDrive[3], 0xFF);
  output("DRIVE CLEAR\n");
  EXPECT_EQ(driveSchedule.count, 0u);
}

TEST_F(Pins, PeriphShowsThePeripheralsAtAGlance) {
  output("CHIP 8052\n");
  // Timer 1 as the baud clock, mode 1, timer 0 in mode 1 with its
  // interrupt enabled at high priority: MOV TMOD,#21; MOV TH1,#FD;
  // SETB TR1; SETB TR0; MOV SCON,#50; MOV IE,#82; MOV IP,#02
  place(0x100, {0x75, 0x89, 0x21, 0x75, 0x8D, 0xFD, 0xD2, 0x8E, 0xD2, 0x8C, 0x75, 0x98, 0x50, 0x75, 0xA8, 0x82,
                0x75, 0xB8, 0x02, 0x80, 0xFE});
  output("GO 100 TO 113\n");
  EXPECT_EQ(output("PERIPH\n"),
            "Chip: 8052, running, 0 interrupts taken\n"
            "Timer 0: mode 1 (16-bit), timer, runs  T0=0006H  TF0=0\n"
            "Timer 1: mode 2 (8-bit reload), timer, runs  T1=0FD07H  TF1=0\n"
            "Timer 2: auto-reload, timer, stopped  T2=0000H  RCAP2=0000H  TF2=0 EXF2=0\n"
            "Serial:  mode 1 (8-bit UART), bit time 96 cycles, REN=1 TI=0 RI=0\n"
            "Interrupts: EA=1  enabled: TIMER0(high)  pending: none  in progress: none\n");
  output("CHIP CORE\n");
  EXPECT_EQ(output("PERIPH\n"), "Chip: CORE: no peripherals (CHIP 8051 or CHIP 8052 selects them)\n");
  EXPECT_NE(output("PERIPH X\n").find("PERIPH takes no operands"), std::string::npos);
}

TEST_F(Pins, ValueBreakpointsSeeTheTimerAndTheSerialPort) {
  // MOV TMOD,#01; SETB TR0; loop: SJMP loop
  place(0x100, {0x75, 0x89, 0x01, 0xD2, 0x8C, 0x80, 0xFE});
  output("BRV TL0\nBRV EQUAL=40\nBRV ON\nGO 100\n");
  EXPECT_EQ(sfrByte(0x8A), 0x40);
  output("BRV REMOVE\nBRV TCON\nBRV EQUAL=30\nBRV ON\nGO\n");
  EXPECT_EQ(sfrByte(0x88), 0x30);
  // In the core model the word means what it meant before: nothing.
  output("CHIP CORE\nBRV REMOVE\nBRV TL0\n");
  EXPECT_EQ(breakpoints.watchRegister, regcode::kAcc);
}

}  // namespace
