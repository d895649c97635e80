// INIT: the CPU's reset values, and what it leaves alone.
#include <gtest/gtest.h>

#include <string>

#include "console/commands.h"
#include "console/handlers.h"
#include "exec/breakpoints.h"
#include "exec/chip.h"
#include "program.h"
#include "support/session.h"
#include "target/target.h"

using korvel_test::output;
using run_test::placeCode;

namespace {

// Opens a new session before each test, so each test sets the registers, settings and chip state
// it relies on itself.
class CpuResetTest : public ::testing::Test {
 protected:
  void SetUp() override { korvel_test::startSession(); }
};

TEST_F(CpuResetTest, GivesTheResetValuesAndKeepsMemoryAndSettings) {
  placeCode(0x0000, {0x74, 0x01});
  // The whole SFR area gets 5Ah, which is none of the expected reset values, so a register that
  // INIT skips shows up in the table below. Address F8h keeps the 5Ah and shows that INIT doesn't
  // simply overwrite the range.
  for (int address = 0x80; address < 0x100; ++address) target.directSpace[address] = 0x5A;
  target.directSpace[0x30] = 0x12;
  target.dataMemory[0x1234] = 0x34;
  // ACC between DEFINE and EM is the body of the macro, recorded and not run. Everything here has
  // to come before INIT, because the test asks what survives it.
  output("PC=1234\nBR0=100\nDEFINE :M\nACC\nEM\nP1=0\nTIME=5\n");
  // The PC is back at 0000h, so the report shows the instruction placed there, while the 5mks come
  // from TIME=5: INIT keeps the elapsed time.
  EXPECT_EQ(output("INIT\n"), "Next command:  0000H   7401    MOV A,#01       Time=0s 0ms 5mks\n");
  EXPECT_EQ(target.pc, 0x0000);
  const struct {
    uint8_t address;
    uint8_t value;
  } resets[] = {
      {sfr::SP, 0x07},   {sfr::P0, 0xFF},   {sfr::P1, 0xFF},   {sfr::P2, 0xFF},   {sfr::P3, 0xFF},
      {sfr::ACC, 0x00},  {sfr::B, 0x00},    {sfr::PSW, 0x00},  {sfr::DPL, 0x00},  {sfr::DPH, 0x00},
      {sfr::IE, 0x00},   {sfr::IP, 0x00},   {sfr::TCON, 0x00}, {sfr::TMOD, 0x00}, {sfr::TL0, 0x00},
      {sfr::TH0, 0x00},  {sfr::TL1, 0x00},  {sfr::TH1, 0x00},  {sfr::SCON, 0x00}, {sfr::SBUF, 0x00},
      {sfr::PCON, 0x00}, {chip_sfr::T2CON, 0x00}, {chip_sfr::TL2, 0x00}, {chip_sfr::TH2, 0x00},
      {chip_sfr::RCAP2L, 0x00}, {chip_sfr::RCAP2H, 0x00},
      {0xF8, 0x5A},  // no SFR there: untouched
  };
  // The cast to int makes a failure print the address as a hex number; a uint8_t would be printed
  // as a character.
  for (const auto& r : resets) EXPECT_EQ(target.directSpace[r.address], r.value) << std::hex << int(r.address);
  EXPECT_EQ(target.directSpace[0x30], 0x12);
  EXPECT_EQ(target.dataMemory[0x1234], 0x34);
  EXPECT_EQ(target.codeMemory[0x0000], 0x74);
  EXPECT_EQ(breakpoints.breakAddress[0], 0x0100);
  EXPECT_NE(output("MACRO\n").find(":M"), std::string::npos);
}

// The chip's own state: nothing in progress, no hold-off, awake, no
// transfer; the model and the 8052's upper RAM stay.
TEST_F(CpuResetTest, EndsInterruptsAndIdleInTheChipModels) {
  output("CHIP 8052\n");
  chip.upperRam[5] = 0x77;
  chip.inProgress = 3;
  chip.holdOff = true;
  chip.idle = true;
  chip.transmitting = true;
  target.directSpace[sfr::TCON] = 0xFF;  // timers running, every flag pending
  target.directSpace[sfr::SCON] = 0x03;
  output("INIT\n");
  EXPECT_EQ(chip.model, ChipModel::k8052);
  EXPECT_EQ(chip.upperRam[5], 0x77);
  EXPECT_EQ(chip.inProgress, 0);
  EXPECT_FALSE(chip.holdOff);
  EXPECT_FALSE(chip.idle);
  EXPECT_FALSE(chip.transmitting);
  EXPECT_EQ(target.directSpace[sfr::TCON], 0x00);
  EXPECT_EQ(target.directSpace[sfr::SCON], 0x00);
}

TEST_F(CpuResetTest, BadFormsAndTheTable) {
  // With the PC away from 0000h, a bad form that reset the CPU all the same would be caught by the
  // PC check in the loop.
  output("PC=100\n");
  for (const char* line : {"INIT 5\n", "INIT X\n", "INITX\n", "INIT=1\n", "INIT1\n"}) {
    EXPECT_EQ(output(line), "ERROR 80: Syntax error\n") << line;
    EXPECT_EQ(target.pc, 0x0100) << line;
  }
  EXPECT_EQ(findCommandRow("INIT")->handler, handleInit);
  // INC and INIT share their first two letters, so the short form must still lead to INCLUDE, and
  // INI must match neither.
  EXPECT_EQ(findCommandRow("INC")->handler, handleInclude);
  EXPECT_EQ(findCommandRow("INCLUDE X")->handler, handleInclude);
  EXPECT_EQ(findCommandRow("INI"), nullptr);
}

}  // namespace
