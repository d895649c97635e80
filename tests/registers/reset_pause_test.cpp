// RES resets the debugging context and leaves the program's state; PAUSE
// waits for one key.
#include <gtest/gtest.h>

#include <string>

#include "console/dispatch.h"
#include "console/editor.h"
#include "console/handlers.h"
#include "console/output.h"
#include "console/scripts.h"
#include "console/state.h"
#include "console/symbols.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "support/session.h"
#include "target/target.h"

using korvel_test::output;

namespace {

// Runs one line straight through the dispatcher rather than as session input, so a test can look
// at the screen, the keys and commandLine afterwards.
void dispatch(const char* line) {
  commandLine = line;
  commandFailed = true;
  dispatchCommand();
}

class Res : public ::testing::Test {
 protected:
  void SetUp() override {
    korvel_test::startSession();
    // PSW=9A has to come before R0: its bits 3 and 4 select bank 3, so R0=77 lands at 18h, where
    // the test looks for it. P1 and P3 go to 0 so that their return to FFh shows.
    output("PSW=9A\nPC=1234\nACC=5A\nSP=30\nR0=77\nP1=0\nP3=0\n");
    target.codeMemory[0x100] = 0x42;
    target.dataMemory[0x200] = 0x43;
    target.codeBlockMap[5] = target.dataBlockMap[7] = true;
    macroStore.names[0] = "X";
    macroStore.macroCount = 1;
    symbolTable.clear();
    symbolTable.push(".A=1");
    history.entries[0] = "ACC";
    history.index = 1;
  }
};

TEST_F(Res, ResetsTheContextAndKeepsTheProgram) {
  EXPECT_EQ(output("RES\n"), "");
  const uint8_t* direct = target.directSpace;
  // 9Ah with the bank bits 18h cleared gives 82h.
  EXPECT_EQ(direct[0xD0], 0x82);  // bank 0, the other flags kept
  EXPECT_EQ(target.pc, 0x1234);
  EXPECT_EQ(direct[0xE0], 0x5A);
  EXPECT_EQ(direct[0x81], 0x30);
  EXPECT_EQ(direct[0x18], 0x77);
  EXPECT_EQ(target.codeMemory[0x100], 0x42);
  EXPECT_EQ(target.dataMemory[0x200], 0x43);
  for (int block = 0; block < kBlockCount; ++block) {
    EXPECT_FALSE(target.codeBlockMap[block]);
    EXPECT_FALSE(target.dataBlockMap[block]);
  }
  for (uint8_t latch : {direct[0x80], direct[0x90], direct[0xA0], direct[0xB0]}) EXPECT_EQ(latch, 0xFF);
  for (uint8_t written : target.portWritten) EXPECT_EQ(written, 0xFF);
  EXPECT_FALSE(target.podAddressKnown);
  EXPECT_EQ(macroStore.macroCount, 0);
  // The old text has to go too, not just the count.
  EXPECT_EQ(macroStore.names[0], "");
  EXPECT_EQ(symbolTable.size(), 0u);
  EXPECT_EQ(symbolTable[0], "");
  EXPECT_EQ(history.entries[0], "");
  EXPECT_EQ(history.index, 0);
}

TEST_F(Res, ClearsTheScreenAndTheLine) {
  platform::screenWrite("something");
  dispatch("RES");
  EXPECT_EQ(platform::screenRowText(1), "");
  EXPECT_TRUE(commandLine.empty());
  // With screen output off the screen stays as it is.
  platform::screenWrite("something");
  // This flag is global, so it is set back right after the command, before the check.
  screenOutput = false;
  dispatch("RES");
  screenOutput = true;
  EXPECT_EQ(platform::screenRowText(1), "something");
}

TEST_F(Res, AMacroLineKeepsTheMacros) {
  // Stands in for a line run from a macro; the handler is called directly while the flag is set.
  // The symbols still go, only the macros stay.
  parseSuppressed = true;
  handleRes(*findCommandRow("RES"));
  parseSuppressed = false;
  EXPECT_EQ(macroStore.macroCount, 1);
  EXPECT_EQ(symbolTable.size(), 0u);
}

TEST_F(Res, ResetIsAcceptedAndDoesNothing) {
  EXPECT_EQ(output("RESET\n"), "");
  // The bank bits are still set, so RESET was not taken as RES with a tail.
  EXPECT_EQ(target.directSpace[0xD0], 0x9A);
  EXPECT_EQ(macroStore.macroCount, 1);
}

class Pause : public ::testing::Test {
 protected:
  void SetUp() override {
    korvel_test::startSession();
    platform::setVirtualLineInput(false);
    platform::screenGotoXY(5, 3);
  }
  // Later tests share this setting, and TearDown runs even when an ASSERT ends the test early.
  void TearDown() override { platform::setVirtualLineInput(true); }
};

TEST_F(Pause, WaitsForOneKeyAndClearsItsLine) {
  ASSERT_TRUE(openLog(korvel_test::workDirectory() + "/pause.log"));
  // The explicit length 2 keeps the leading zero byte, which would otherwise end the string at
  // once.
  platform::pushKeys(std::string("\0\x3B", 2) + "x");  // F1, then a plain key
  dispatch("PAUSE");
  closeLog();
  EXPECT_EQ(platform::screenRowText(3), "");
  EXPECT_EQ(platform::screenColumn(), 1);
  EXPECT_EQ(platform::screenRow(), 3);
  EXPECT_EQ(platform::readKey(), 'x');  // both bytes of F1 went, nothing more
  EXPECT_EQ(korvel_test::readFile(korvel_test::workDirectory() + "/pause.log"), "");
}

TEST_F(Pause, AnArgumentMakesItDoNothing) {
  for (const char* line : {"PAUSE 5", "PAUSE X"}) {
    platform::pushKeys("x");
    dispatch(line);
    EXPECT_TRUE(platform::keyWaiting()) << line;
    // Drops the unread key, so the next pass sees only its own.
    platform::clearKeys();
  }
}

TEST(PauseInBatch, TakesNoInputLine) {
  korvel_test::startSession();
  // Had PAUSE taken a line of input, ACC would be swallowed and print nothing.
  EXPECT_EQ(output("PAUSE\nACC\n"), "ACC= 00H\n");
}

}  // namespace
