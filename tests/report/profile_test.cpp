// PROFILE: what GO and STEP count while it is on, and what it lists.
#include <gtest/gtest.h>

#include "console/dispatch.h"
#include "console/handlers.h"
#include "exec/profile.h"
#include "run/program.h"
#include "support/session.h"

using korvel_test::output;
using run_test::placeCode;

namespace {

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    korvel_test::startSession();
    // MOV R0,#03; DJNZ R0,$ (three times, two jumps); JZ to the next
    // instruction (a jump all the same); NOP.
    placeCode(0x0100, {0x78, 0x03, 0xD8, 0xFE, 0x60, 0x00, 0x00});
  }
};

struct Counted {
  uint16_t address;
  uint64_t executions, cycles, jumps;
};
constexpr Counted kExpected[] = {{0x100, 1, 1, 0}, {0x102, 3, 6, 2}, {0x104, 1, 2, 1}, {0x106, 0, 0, 0}};

void expectCounts() {
  for (const Counted& c : kExpected) {
    const AddressCounts& counts = profile.counts[c.address];
    EXPECT_EQ(counts.executions, c.executions) << std::hex << c.address;
    EXPECT_EQ(counts.cycles, c.cycles) << std::hex << c.address;
    EXPECT_EQ(counts.jumps, c.jumps) << std::hex << c.address;
  }
}

// Each run loop counts the same, whatever else the run does (a watch that
// is not met included, in the core and in a chip model).
TEST_F(ProfileTest, GoCountsWithEveryChoiceOfTracingAndBreakpoints) {
  for (const char* setup : {"", "TRACE ON\n", "BR0=0F00\n", "TRACE ON\nBR0=0F00\n", "WATCH 40\n",
                            "TRACE ON\nBR0=0F00\nWATCH 40\n", "CHIP 8051\nWATCH 40\n"}) {
    korvel_test::startSession();
    placeCode(0x0100, {0x78, 0x03, 0xD8, 0xFE, 0x60, 0x00, 0x00});
    output(std::string(setup) + "PROFILE ON\nGO 100 TO 106\n");
    SCOPED_TRACE(setup);
    expectCounts();
  }
}

TEST_F(ProfileTest, StepCountsToo) {
  output("PROFILE ON\nSTEP 100\nS\nS\nS\nS\n");
  expectCounts();
}

TEST_F(ProfileTest, OffCountsNothingAndClearEmpties) {
  output("GO 100 TO 106\n");
  EXPECT_EQ(profile.counts[0x102].executions, 0u);
  output("PROFILE ON\nGO 100 TO 106\nPROFILE OFF\nGO 100 TO 106\n");
  expectCounts();
  EXPECT_EQ(output("PROFILE CLEAR\n"), "PROFILE=off  0 instructions, 0 cycles at 0 addresses\n");
  EXPECT_EQ(profile.counts[0x102].executions, 0u);
}

TEST_F(ProfileTest, ListsTheHottestAddressesWithTheirShare) {
  output("PROFILE ON\nGO 100 TO 106\n");
  EXPECT_EQ(output("PROFILE\n"),
            "PROFILE=on  5 instructions, 9 cycles at 3 addresses\n"
            "  executions        cycles  share  instruction\n"
            "           3             6   66.7%  0102H   D8FE    DJNZ R0,FE\n"
            "           1             2   22.2%  0104H   6000    JZ 00\n"
            "           1             1   11.1%  0100H   7803    MOV R0,#03\n");
}

// A macro line runs without its blanks: PROFILEON is PROFILE ON there.
TEST_F(ProfileTest, EveryFormWorksInAMacro) {
  output("DEFINE :COUNT\nPROFILE ON\nGO 100 TO 106\nPROFILE OFF\nEM\n:COUNT\n");
  expectCounts();
  EXPECT_FALSE(profile.on);
  output("DEFINE :EMPTY\nPROFILE CLEAR\nEM\n");
  EXPECT_EQ(output(":EMPTY\n"), "PROFILE=off  0 instructions, 0 cycles at 0 addresses\n");
}

TEST_F(ProfileTest, BadFormsAreRefused) {
  for (const char* line : {"PROFILE X\n", "PROFILE ON OFF\n", "PROFILEON\n", "PROF\n"})
    EXPECT_EQ(output(line), "ERROR 80: Syntax error\n") << line;
  EXPECT_FALSE(profile.on);
}

// The new words take lines that gave 80h before; the lines that worked
// before still reach their handlers (the dispatcher's own test lists them).
TEST(ProfileDispatch, TheWordReachesItsHandler) {
  const CommandRow* entry = findCommandRow("PROFILE ON");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->handler, handleProfile);
  for (const char* line : {"PC", "PCON", "PB 0", "PSW", "P1", "PIN", "PUT", "PAUSE"})
    EXPECT_NE(findCommandRow(line)->handler, handleProfile) << line;
}

}  // namespace
