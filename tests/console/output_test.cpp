/*
 * Exercises the console writers, which send text to the screen and to a log file while one is
 * open, and the two functions that look for a key. The tests inspect the simulated screen by cell
 * and row, and read the log back from disk after closeLog(). Two switches steer the results:
 * screenOutput mutes the screen but not the log or error lines, and virtual line input turns
 * paging off.
 */
#include <gtest/gtest.h>

#include "console/errors.h"
#include "console/output.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "support/session.h"

namespace {

// Takes 1-based coordinates, as screenGotoXY() does, and turns them into the 0-based, row-first
// index of the cell array.
uint8_t attributeAt(int column, int row) { return platform::screen.cells[row - 1][column - 1].attribute; }

TEST(Writers, ColourTableDefaults) {
  korvel_test::startSession();
  const uint8_t foregrounds[8] = {14, 14, 12, 3, 14, 7, 15, 11};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(colourTable[i].foreground, foregrounds[i]);
    EXPECT_EQ(colourTable[i].background, 1);
  }
  setColour(8 + kErrorColour);  // only the low three bits count
  EXPECT_EQ(platform::screen.foreground, 12);
  // The inverse form swaps the table's pair: label colour 11 on 1 becomes 1 on 11.
  setInverseColour(kLabelColour);
  EXPECT_EQ(platform::screen.foreground, 1);
  EXPECT_EQ(platform::screen.background, 11);
}

// The screen row drops the three leading blanks that the log keeps. writeHexByteScreen() bypasses
// the log, so 5C is absent from the file. An attribute is background * 16 + foreground: 1 and 11
// make 1Bh.
TEST(Writers, DataLineLabelColourOnScreenTextUnchangedInLog) {
  korvel_test::startSession();
  std::string log = korvel_test::workDirectory() + "/W.LOG";
  ASSERT_TRUE(openLog(log));
  platform::screenClear();
  writeDataLine("   0100H: 12 34");
  writeSpaces(0);
  writeText("A");
  writeSpaces(2);
  writeHexByte(0xAB);
  writeDecimalByte(200);
  newLine();
  writeHexByteScreen(0x5C);
  EXPECT_EQ(platform::screenRowText(1), "0100H: 12 34");
  EXPECT_EQ(attributeAt(1, 1), 0x1B);  // label: light cyan on blue
  EXPECT_EQ(attributeAt(6, 1), 0x1B);  // the label is the whole first token
  EXPECT_EQ(attributeAt(8, 1), 0x17);  // the rest: normal text
  EXPECT_EQ(platform::screenRowText(2), "A  AB200");
  EXPECT_EQ(platform::screenRowText(3), "5C");
  closeLog();
  EXPECT_EQ(korvel_test::readFile(log), "   0100H: 12 34\nA  AB200\n");
}

TEST(Writers, ScreenOffWritesOnlyTheLogButErrorsShowAnyway) {
  korvel_test::startSession();
  std::string log = korvel_test::workDirectory() + "/Q.LOG";
  ASSERT_TRUE(openLog(log));
  screenOutput = false;
  writeLine("quiet");
  // The error line is shown in spite of the flag, and the flag must still be off afterwards. In
  // the log an empty line comes before it.
  reportError(0x30);
  EXPECT_FALSE(screenOutput);
  screenOutput = true;
  closeLog();
  EXPECT_EQ(korvel_test::readFile(log), "quiet\n\nERROR 30: File error\n");
  EXPECT_EQ(korvel_test::run(""), "ERROR 30: File error\n");
}

TEST(Writers, ErrorTakesTheRowOfTheLineItEnds) {
  korvel_test::startSession();
  platform::screenClear();
  writeLine("first");
  // On the screen the error follows on the very next row, without the empty line that the log
  // gets.
  reportError(0x8E);
  EXPECT_EQ(platform::screenRowText(1), "first");
  EXPECT_EQ(platform::screenRowText(2), "ERROR 8E: Syntax error");
  EXPECT_EQ(attributeAt(1, 2), 0x1C);  // light red on blue
  EXPECT_EQ(platform::screenRow(), 3);
}

TEST(Writers, HexTexts) {
  EXPECT_EQ(hexByteText(0x0A), "0A");
  EXPECT_EQ(hexWordText(0xB000), "B000");
  // At 121 characters there is room for one more, so the two digits of FF are cut to a single F at
  // 122.
  std::string text(121, 'x');
  appendHexByte(text, 0xFF);
  EXPECT_EQ(text.size(), 122u);
  EXPECT_EQ(text.back(), 'F');
}

TEST(PagePrompt, EscapeStopsAndAnyOtherKeyClearsTheScreen) {
  korvel_test::startSession();
  // The prompt reads a key only without virtual line input; with it, pagePrompt() returns false at
  // once, as the last check shows.
  platform::setVirtualLineInput(false);
  platform::screenGotoXY(1, 24);
  platform::pushKeys("\x1b");
  EXPECT_TRUE(pagePrompt());
  EXPECT_EQ(platform::screenColumn(), 1);
  EXPECT_EQ(platform::screenRow(), 24);

  platform::screenGotoXY(1, 24);
  writeText("old");
  platform::screenGotoXY(1, 25);
  platform::pushKeys(" ");
  EXPECT_FALSE(pagePrompt());
  EXPECT_EQ(platform::screenRowText(24), "");
  EXPECT_EQ(platform::screenRow(), 1);

  screenOutput = false;
  EXPECT_FALSE(pagePrompt());  // no prompt, no key read
  screenOutput = true;
  platform::setVirtualLineInput(true);
  EXPECT_FALSE(pagePrompt());  // batch input never pages
}

TEST(EscapePressed, ConsumesAWaitingKey) {
  korvel_test::startSession();
  platform::setVirtualLineInput(false);
  EXPECT_FALSE(escapePressed());
  // The first call takes the "a" from the queue and drops it, which is what lets the second call
  // find Esc.
  platform::pushKeys("a\x1b");
  EXPECT_FALSE(escapePressed());
  EXPECT_TRUE(escapePressed());
  EXPECT_FALSE(platform::keyWaiting());
  platform::setVirtualLineInput(true);
}

}  // namespace
