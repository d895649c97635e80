// CHIP and the three models: what an indirect address and the stack reach,
// RETI and the level in progress, and that the word fits the dispatch table.
#include <gtest/gtest.h>

#include "console/dispatch.h"
#include "console/handlers.h"
#include "exec/chip.h"
#include "support/session.h"
#include "target/target.h"

using korvel_test::output;

namespace {

class ChipModelTest : public ::testing::Test {
 protected:
  void SetUp() override { korvel_test::startSession(); }
};

void place(uint16_t address, std::initializer_list<uint8_t> bytes) {
  for (uint8_t byte : bytes) target.codeMemory[address++] = byte;
}

TEST(ChipDispatch, TheWordReachesItsHandlerAndTheOldWordsTheirs) {
  for (const char* line : {"CHIP", "CHIP 8052", "CHIP CORE", "CHIPX"})
    EXPECT_EQ(findCommandRow(line)->handler, handleChip) << line;
  // The words that share its first letters keep their handlers.
  EXPECT_EQ(findCommandRow("CHECK A")->handler, handleCheck);
  EXPECT_EQ(findCommandRow("CHDIR X")->handler, handleChdir);
  EXPECT_EQ(findCommandRow("CH"), nullptr);
  EXPECT_EQ(findCommandRow("CHI"), nullptr);
}

TEST_F(ChipModelTest, ShowsSelectsAndRefusesUnknownModels) {
  EXPECT_EQ(output("CHIP\n"), "Chip model: CORE\n");
  EXPECT_EQ(output("CHIP 8052\nCHIP\n"), "Chip model: 8052\n");
  EXPECT_EQ(output("chip 8051\nCHIP\n"), "Chip model: 8051\n");
  EXPECT_EQ(output("CHIP 8053\nCHIP\n"),
            "ERROR 80: Syntax error\nCHIP takes CORE, 8051 or 8052\nChip model: 8051\n");
  EXPECT_EQ(output("CHIP CORE\nCHIP\n"), "Chip model: CORE\n");
}

TEST_F(ChipModelTest, AChangeKeepsMemoryAndRegisters) {
  output("FILL 0 TO 3 = 11,22,33,44\nACC=5A\nIBYTE 30=77\nCHIP 8052\n");
  EXPECT_EQ(target.codeMemory[2], 0x33);
  EXPECT_EQ(target.directSpace[sfr::ACC], 0x5A);
  EXPECT_EQ(target.directSpace[0x30], 0x77);
}

// The start-up code of a C compiler clears internal RAM from FFh down
// through @R0: MOV R0,#FF; CLR A; loop: MOV @R0,A; DJNZ R0,loop; SJMP $.
struct ClearCase {
  const char* model;
  uint8_t sp;       // after the loop
  uint8_t psw;
  uint8_t upper80;  // the 8052's upper RAM at 80h, set to 5Ah before
};

TEST_F(ChipModelTest, ClearingInternalRamThroughR0) {
  const ClearCase cases[] = {
      {"CORE", 0x00, 0x00, 0x5A},  // SP, PSW and the ports are cleared as SFR bytes
      {"8051", 0x07, 0x00, 0x5A},  // the writes above 7Fh are lost
      {"8052", 0x07, 0x00, 0x00},  // they reach the upper RAM
  };
  for (const ClearCase& c : cases) {
    korvel_test::startSession();
    output(std::string("CHIP ") + c.model + "\n");
    chip.upperRam[0] = 0x5A;
    place(0, {0x78, 0xFF, 0xE4, 0xF6, 0xD8, 0xFD, 0x80, 0xFE});
    output("GO 0 TO 6\n");
    EXPECT_EQ(target.directSpace[sfr::SP], c.sp) << c.model;
    EXPECT_EQ(target.directSpace[sfr::PSW], c.psw) << c.model;
    EXPECT_EQ(chip.upperRam[0], c.upper80) << c.model;
    EXPECT_EQ(target.directSpace[sfr::P1], c.sp == 0 ? 0x00 : 0xFF) << c.model;
  }
}

TEST_F(ChipModelTest, IndirectReadsAboveTheLowerRam) {
  // MOV R0,#90; MOV @R0,#33; MOV A,@R0; SJMP $, with 90h (P1) at FFh.
  struct { const char* model; uint8_t a; } cases[] = {{"CORE", 0x33}, {"8051", 0x00}, {"8052", 0x33}};
  for (const auto& c : cases) {
    korvel_test::startSession();
    output(std::string("CHIP ") + c.model + "\n");
    place(0, {0x78, 0x90, 0x76, 0x33, 0xE6, 0x80, 0xFE});
    output("GO 0 TO 5\n");
    EXPECT_EQ(target.directSpace[sfr::ACC], c.a) << c.model;
    EXPECT_EQ(target.directSpace[sfr::P1], std::string(c.model) == "CORE" ? 0x33 : 0xFF) << c.model;
  }
}

TEST_F(ChipModelTest, TheStackRunsIntoTheUpperRamOfThe8052) {
  // MOV SP,#7F; LCALL 0100; SJMP $ / 0100: PUSH ACC; POP B; RET
  output("CHIP 8052\nACC=99\n");
  place(0, {0x75, 0x81, 0x7F, 0x12, 0x01, 0x00, 0x80, 0xFE});
  place(0x100, {0xC0, 0xE0, 0xD0, 0xF0, 0x22});
  output("GO 0 TO 6\n");
  EXPECT_EQ(target.pc, 0x0006);
  EXPECT_EQ(target.directSpace[sfr::SP], 0x7F);
  EXPECT_EQ(chip.upperRam[0], 0x06);  // the return address, low byte first
  EXPECT_EQ(chip.upperRam[1], 0x00);
  EXPECT_EQ(chip.upperRam[2], 0x99);
  EXPECT_EQ(target.directSpace[sfr::B], 0x99);
  EXPECT_EQ(target.directSpace[sfr::P0], 0xFF);  // 80h itself untouched
  // IBYTE and SP's DATA[SP] reach the upper bytes in this model only.
  EXPECT_EQ(output("IBYTE 82\n"), "82H:  99H\n");
  EXPECT_EQ(output("SP=82\nSP\n"), "SP= 82H    DATA[SP]= 99H\n");
  output("CHIP 8051\n");
  EXPECT_EQ(output("IBYTE 82\n"), "ERROR 85: Syntax error\n");
  EXPECT_EQ(output("SP\n"), "SP= 82H    DATA[SP]= 00H\n");
  output("CHIP CORE\n");
  EXPECT_EQ(output("SP\n"), "SP= 82H    DATA[SP]= 00H\n");  // DPL, as before
}

TEST_F(ChipModelTest, IbyteWritesTheUpperRam) {
  output("CHIP 8052\nIBYTE F0 TO FF = 1,2\n");
  EXPECT_EQ(chip.upperRam[0x70], 1);
  EXPECT_EQ(chip.upperRam[0x7F], 2);
  EXPECT_EQ(target.directSpace[0xF0], 0x00);  // B stays
}

// A request flag set by the program: MOV IE,#82; SETB TF0; NOP; NOP, with
// RETI at the vector 000Bh.
TEST_F(ChipModelTest, RetiEndsTheLevelInProgress) {
  output("CHIP 8051\n");
  place(0x0100, {0x75, 0xA8, 0x82, 0xD2, 0x8D, 0x00, 0x00, 0x80, 0xFE});
  place(0x000B, {0x32});
  output("PC=100\nSTEP\nSTEP\n");
  EXPECT_EQ(target.pc, 0x0105);  // the flag was set in SETB's last cycle
  output("STEP\n");
  EXPECT_EQ(target.pc, 0x000B);  // polled during the NOP, taken after it
  EXPECT_EQ(chip.inProgress, 1);
  EXPECT_EQ(target.directSpace[0x88] & 0x20, 0);  // the vector cleared TF0
  output("STEP\n");
  EXPECT_EQ(target.pc, 0x0106);
  EXPECT_EQ(chip.inProgress, 0);
  // In the core model RETI is a RET and nothing is ever taken.
  korvel_test::startSession();
  place(0x0100, {0x75, 0xA8, 0x82, 0xD2, 0x8D, 0x00, 0x00, 0x80, 0xFE});
  output("PC=100\nSTEP\nSTEP\nSTEP\n");
  EXPECT_EQ(target.pc, 0x0106);
}

}  // namespace
