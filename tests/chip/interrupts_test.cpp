// The interrupt system against the data sheet: a flag set in machine cycle
// c is polled in c + 1 and taken at the end of the instruction running
// then, through a 2-cycle LCALL; priorities, the polling order, the one
// more instruction after RETI and after writes to IE or IP, which flags the
// vector clears; idle and power-down.
#include <gtest/gtest.h>

#include <tuple>

#include "chip_fixture.h"
#include "exec/chip.h"
#include "exec/run_limit.h"

using chip_test::place;
using chip_test::runProgram;
using chip_test::sfrByte;
using korvel_test::output;

namespace {

uint16_t returnAddress() {
  const uint8_t sp = sfrByte(0x81);
  return static_cast<uint16_t>(target.directSpace[sp] << 8 | target.directSpace[sp - 1]);
}

struct ResponseCase {
  const char* what;
  std::vector<uint8_t> program;  // at 0100h, with IE = 82h set first
  uint16_t returnTo;             // where the handler returns to
};

TEST(Interrupts, TakenAtTheEndOfTheInstructionThatPollsTheFlag) {
  // MOV IE,#82; MOV TMOD,#01; MOV TH0,#FF; MOV TL0,#xx; SETB TR0; ...
  auto program = [](uint8_t tl0, std::vector<uint8_t> tail) {
    std::vector<uint8_t> p = {0x75, 0xA8, 0x82, 0x75, 0x89, 0x01, 0x75, 0x8C, 0xFF, 0x75, 0x8A, tl0, 0xD2, 0x8C};
    p.insert(p.end(), tail.begin(), tail.end());
    return p;
  };
  const ResponseCase cases[] = {
      // Overflow in the second NOP's cycle, polled in the third's.
      {"after NOPs", program(0xFE, {0x00, 0x00, 0x00, 0x00, 0x00}), 0x0111},
      // Overflow in MOV 30h,31h's first cycle, polled in its second.
      {"inside a 2-cycle instruction", program(0xFF, {0x85, 0x31, 0x30, 0x00, 0x00}), 0x0111},
      // Overflow in its last cycle: polled during the NOP after it.
      {"in the last cycle of a 2-cycle instruction", program(0xFE, {0x85, 0x31, 0x30, 0x00, 0x00}), 0x0112},
      {"inside MUL AB", program(0xFD, {0xA4, 0x00, 0x00}), 0x010F},
      {"in MUL AB's last cycle", program(0xFC, {0xA4, 0x00, 0x00}), 0x0110},
  };
  for (const ResponseCase& c : cases) {
    korvel_test::startSession();
    output("CHIP 8051\nBR0=B\n");
    place(0x000B, {0x32});
    place(0x0100, c.program);
    output("GO 100\n");
    EXPECT_EQ(target.pc, 0x000B) << c.what;
    EXPECT_EQ(returnAddress(), c.returnTo) << c.what;
    EXPECT_EQ(sfrByte(0x88) & 0x20, 0) << c.what << ": the vector clears TF0";
    EXPECT_EQ(chip.inProgress, 1) << c.what;
  }
}

TEST(Interrupts, PrioritiesNestingAndTheInstructionAfterReti) {
  korvel_test::startSession();
  output("CHIP 8051\n");
  // Vectors: INT0 0300h, timer 0 0200h, timer 1 0400h.
  place(0x0003, {0x02, 0x03, 0x00});
  place(0x000B, {0x02, 0x02, 0x00});
  place(0x001B, {0x02, 0x04, 0x00});
  // Timer 0 (low): log 0B, raise IE0 (high), NOP, log AA, RETI.
  place(0x0200, {0x77, 0x0B, 0x09, 0xD2, 0x89, 0x00, 0x77, 0xAA, 0x09, 0x32});
  // INT0 (high): log 03, raise TF1 (low, must wait for both RETIs), RETI.
  place(0x0300, {0x77, 0x03, 0x09, 0xD2, 0x8F, 0x32});
  // Timer 1: log A, RETI.
  place(0x0400, {0xF7, 0x09, 0x32});
  // MOV R1,#40; SETB IT0; MOV IP,#01; MOV IE,#8B; SETB TF0; NOP;
  // MOV A,#55; NOP; NOP.
  place(0x0100, {0x79, 0x40, 0xD2, 0x88, 0x75, 0xB8, 0x01, 0x75, 0xA8, 0x8B, 0xD2, 0x8D, 0x00, 0x74, 0x55,
                 0x00, 0x00, 0x80, 0xFE});
  output("GO 100 TO 111\n");
  EXPECT_EQ(target.pc, 0x0111);
  const uint8_t* log = &target.directSpace[0x40];
  EXPECT_EQ(log[0], 0x0B);
  EXPECT_EQ(log[1], 0x03);  // high interrupts low
  EXPECT_EQ(log[2], 0xAA);  // low waits for the high handler and for the low one
  EXPECT_EQ(log[3], 0x55);  // one main instruction ran after the last RETI
  EXPECT_EQ(target.directSpace[0x44], 0x00);
  EXPECT_EQ(sfrByte(0x89 - 1) & 0x0A, 0);  // IE0 (edge) and TF0 cleared by their vectors
  EXPECT_EQ(chip.inProgress, 0);
}

// Timers 0 and 1 (both high) wait together: timer 0's handler raises IE0
// (low), timer 1's, run after it, raises RI (high). At timer 1's RETI the
// low request is older and first in the polling order, yet the high one
// goes first (s51 takes INT0 there and lets the serial port's handler
// nest in it).
TEST(Interrupts, AfterRetiAHighLevelRequestGoesBeforeAnOlderLowOne) {
  korvel_test::startSession();
  output("CHIP 8051\n");
  place(0x0003, {0x02, 0x03, 0x00});
  place(0x000B, {0x02, 0x02, 0x00});
  place(0x001B, {0x02, 0x04, 0x00});
  place(0x0023, {0x02, 0x05, 0x00});
  place(0x0200, {0x77, 0x0B, 0x09, 0xD2, 0x89, 0x00, 0x32});  // timer 0: log 0B, SETB IE0
  place(0x0300, {0x77, 0x03, 0x09, 0x32});                    // INT0: log 03
  place(0x0400, {0x77, 0x1B, 0x09, 0xD2, 0x98, 0x00, 0x32});  // timer 1: log 1B, SETB RI
  place(0x0500, {0x77, 0x23, 0x09, 0xC2, 0x98, 0x32});        // serial: log 23, CLR RI
  // MOV R1,#40; SETB IT0; MOV IP,#1A; SETB TF0; SETB TF1; MOV IE,#9B; six NOPs.
  place(0x0100, {0x79, 0x40, 0xD2, 0x88, 0x75, 0xB8, 0x1A, 0xD2, 0x8D, 0xD2, 0x8F, 0x75, 0xA8, 0x9B, 0x00,
                 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xFE});
  output("GO 100 TO 114\n");
  const uint8_t* log = &target.directSpace[0x40];
  EXPECT_EQ(log[0], 0x0B);
  EXPECT_EQ(log[1], 0x1B);
  EXPECT_EQ(log[2], 0x23);
  EXPECT_EQ(log[3], 0x03);
  EXPECT_EQ(chip.interruptsTaken, 4u);
}

TEST(Interrupts, PollingOrderWithinALevelAndFlagsTheVectorLeaves) {
  korvel_test::startSession();
  output("CHIP 8051\nBR0=3\n");
  // Every flag at once, level-triggered INT0 held low through P3.2:
  // INT0 comes first and its flag stays (level), TI and RI stay too.
  // CLR P3.2; MOV SCON,#03; MOV TCON,#0A0h; MOV IE,#9F; NOP
  place(0x0100, {0xC2, 0xB2, 0x75, 0x98, 0x03, 0x75, 0x88, 0xA0, 0x75, 0xA8, 0x9F, 0x00, 0x00});
  output("GO 100\n");
  EXPECT_EQ(target.pc, 0x0003);
  EXPECT_EQ(sfrByte(0x88), 0xA2);  // IE0 follows the pin
  output("BR0=23\nIP=10\nPC=10B\nGO\n");
  EXPECT_EQ(target.pc, 0x0023);  // a high-level request goes first
  EXPECT_EQ(sfrByte(0x98), 0x03);
}

TEST(Interrupts, IdleWaitsForTheInterruptAndPowerDownForNothing) {
  // MOV TMOD,#02; MOV TH0,#9C; MOV TL0,#9C; MOV IE,#82; SETB TR0;
  // ORL PCON,#01; NOP. The handler: INC R7; RETI.
  korvel_test::startSession();
  output("CHIP 8051\n");
  place(0x000B, {0x0F, 0x32});
  place(0x0100, {0x75, 0x89, 0x02, 0x75, 0x8C, 0x9C, 0x75, 0x8A, 0x9C, 0x75, 0xA8, 0x82, 0xD2, 0x8C, 0x43,
                 0x87, 0x01, 0x00, 0x00, 0x80, 0xFE});
  output("GO 100 TO 112\n");
  // Timer start 9, overflow in cycle 108, taken at 110: LCALL, INC, RETI,
  // then the NOP after ORL.
  EXPECT_EQ(target.machineCycles, 116u);
  EXPECT_EQ(target.directSpace[0x07], 1);
  EXPECT_EQ(sfrByte(0x87) & 1, 0);
  EXPECT_FALSE(chipHalted());

  korvel_test::startSession();
  output("CHIP 8051\n");
  place(0x0100, {0x43, 0x87, 0x02, 0x00});
  EXPECT_EQ(output("STEP 100\nSTEP\n").find("Power-down: only a reset wakes the CPU") != std::string::npos, true);
  EXPECT_EQ(target.pc, 0x0103);
  EXPECT_TRUE(chip.powerDown);
}

TEST(Interrupts, PowerDownStopsTheTimers) {
  // MOV TMOD,#02; MOV TH0,#9C; MOV TL0,#00; SETB TR0; ORL PCON,#02; NOP:
  // the oscillator stops with the PCON write, and with it timer 0.
  for (const char* model : {"CHIP 8051\n", "CHIP 8052\n"}) {
    SCOPED_TRACE(model);
    korvel_test::startSession();
    output(model);
    place(0x0100, {0x75, 0x89, 0x02, 0x75, 0x8C, 0x9C, 0x75, 0x8A, 0x00, 0xD2, 0x8C, 0x43, 0x87, 0x02, 0x00});
    output("GO 100 TO 10E\n");
    ASSERT_TRUE(chip.powerDown);
    const uint8_t countAsleep = sfrByte(0x8A);
    const uint64_t asleepAt = target.machineCycles;
    runLimit.maxCycles = 10000;
    const std::string shown = output("GO\n");
    runLimit.maxCycles = 0;
    EXPECT_NE(shown.find("Stop at the run limit of 10000 machine cycles"), std::string::npos) << shown;
    EXPECT_GE(target.machineCycles - asleepAt, 10000u);  // time runs on while the CPU sleeps
    EXPECT_EQ(sfrByte(0x8A), countAsleep);
    EXPECT_EQ(sfrByte(0x88) & 0x20, 0);  // no overflow while asleep
    EXPECT_EQ(target.pc, 0x010E);
  }
}

TEST(Interrupts, StepStopsAtTheVectorAndSaysSo) {
  korvel_test::startSession();
  output("CHIP 8051\n");
  place(0x000B, {0x32});
  // MOV IE,#82; SETB TF0; NOP
  place(0x0100, {0x75, 0xA8, 0x82, 0xD2, 0x8D, 0x00, 0x00});
  output("STEP 100\nSTEP\n");
  const std::string shown = output("STEP\n");
  EXPECT_NE(shown.find("Interrupt TIMER0: vector 000BH"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Next command:  000BH"), std::string::npos) << shown;
}

// GO counts the polls of a flag that jumps to itself (JNB TI,$) up to the
// next event instead of running each; with the trace on every poll runs.
// Both must end alike: timer 0 interrupting while the serial port sends,
// then a poll of TF0 with the interrupts off.
TEST(Interrupts, PollsOfAFlagEndAsWhenEachRuns) {
  const std::vector<uint8_t> program = {
      0x75, 0x89, 0x21, 0x75, 0x8D, 0xFD, 0x75, 0x8B, 0xFD,  // TMOD = 21h, timer 1 at FDh
      0x75, 0x8C, 0xFC, 0x75, 0x8A, 0x18, 0x75, 0x98, 0x40,  // timer 0 at FC18h, SCON = 40h
      0xD2, 0x8E, 0xD2, 0x8C, 0x75, 0xA8, 0x82, 0x7E, 0x05,  // TR1, TR0, IE = 82h, R6 = 5
      0xF5, 0x99, 0x30, 0x99, 0xFD, 0xC2, 0x99, 0x04, 0xDE, 0xF6,  // send A, JNB TI,$, CLR TI, INC A
      0xC2, 0xAF, 0xC2, 0x8D, 0x30, 0x8D, 0xFD};                    // CLR EA, CLR TF0, JNB TF0,$
  auto run = [&](const char* setup) {
    korvel_test::startSession();
    output(std::string("CHIP 8051\n") + setup);
    place(0x000B, {0x02, 0x02, 0x00});
    place(0x0200, {0x75, 0x8C, 0xFC, 0x75, 0x8A, 0x1E, 0x05, 0x30, 0x32});  // reload, INC 30h, RETI
    place(0x0100, program);
    place(0x0100 + program.size(), {0x80, 0xFE});
    output("GO 100 TO " + chip_test::hex(0x0100 + static_cast<unsigned>(program.size())) + "\n");
    std::vector<uint8_t> state(target.directSpace, target.directSpace + 256);
    return std::make_tuple(target.machineCycles, target.pc, state, chip.interruptsTaken);
  };
  const auto counted = run("");
  EXPECT_EQ(std::get<3>(counted), 4u);
  EXPECT_EQ(counted, run("TRACE ON\n"));
}

}  // namespace
