// The title screen and the exit banner on the virtual screen and clock.
#include <gtest/gtest.h>

#include <string>

#include "console/session.h"
#include "console/title.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "platform/screen.h"

namespace {

// Columns and rows count from 1 as on the PC screen, the array from 0 and with the row first.
const platform::ScreenCell& cellAt(int column, int row) { return platform::screen.cells[row - 1][column - 1]; }

// The text at column..column+length-1 of row, and whether all of it has attribute.
std::string textAt(int column, int row, size_t length) {
  // screenRowText leaves off trailing blanks. Asking for one character more than the expected
  // text, as with 6 for "V.4.0", therefore also proves that nothing follows it.
  return platform::screenRowText(row).substr(static_cast<size_t>(column - 1), length);
}
bool colouredAt(int column, int row, size_t length, uint8_t attribute) {
  for (size_t i = 0; i < length; ++i)
    if (cellAt(column + static_cast<int>(i), row).attribute != attribute) return false;
  return true;
}

class TitleTest : public ::testing::Test {
 protected:
  // Keys and clock are shared by the whole process. A key left over from another test would end
  // the title's wait early, and old delays would be added to the measured time.
  void SetUp() override {
    platform::platformStart(platform::Backend::Virtual);
    platform::setVirtualLineInput(false);
    platform::clearKeys();
    platform::resetVirtualClock();
  }
  void TearDown() override {
    // Line input is switched back on for the tests that come after, as this setting outlives the
    // fixture.
    platform::setVirtualLineInput(true);
    platform::clearKeys();
  }
};

TEST_F(TitleTest, TitleScreenLayout) {
  drawTitleScreen();
  // The upper half of an attribute is the background, and 1 is blue.
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column)
      ASSERT_EQ(cellAt(column, row).attribute >> 4, 1) << "blue everywhere, at " << column << "," << row;
  for (int row : {1, 2, 3, 14, 15, 23, 24, 25}) EXPECT_EQ(platform::screenRowText(row), "") << row;
  // Ten rows of block letters in shade characters, white on blue, strokes at
  // least two cells wide.
  for (int row = 4; row <= 13; ++row) {
    int run = 0, shades = 0;
    // Runs one column past the screen so that a stroke touching column 80 is closed and measured
    // too. The test for column 80 stands first in each condition and keeps cellAt inside the row.
    for (int column = 1; column <= 81; ++column) {
      bool shade = column <= 80 && cellAt(column, row).character == 0xB2;
      if (column <= 80) {
        ASSERT_TRUE(shade || cellAt(column, row).character == ' ') << column << "," << row;
        ASSERT_EQ(cellAt(column, row).attribute, 0x1F) << column << "," << row;
      }
      if (shade) {
        ++run;
        ++shades;
      } else {
        // A run of 0 is just another blank after a blank. Only 1 is wrong, as it means a single
        // shade cell with blanks on both sides.
        EXPECT_NE(run, 1) << "a stroke one cell wide at " << column - 1 << "," << row;
        run = 0;
      }
    }
    EXPECT_GT(shades, 12) << row;
  }
  // Seven figure rows indented by 32 columns (the maker lines stand left of
  // it), ending before the texts at column 64; white on blue.
  for (int row = 16; row <= 22; ++row) {
    std::string text = platform::screenRowText(row);
    // Blanks out the maker line, which starts at column 10 (index 9) and is at most 16 characters
    // long, so that the search for the first character finds the figure.
    if (row == 18 || row == 19) text.replace(9, 16, 16, ' ');
    size_t first = text.find_first_not_of(' ');
    // Index 62 is column 63, so this cut ends the figure before the texts, which start at column
    // 64.
    size_t last = text.substr(0, 62).find_last_not_of(' ');
    ASSERT_NE(first, std::string::npos) << row;
    EXPECT_GE(first, 32u) << row;
    for (size_t column = first; column <= last; ++column)
      EXPECT_EQ(cellAt(static_cast<int>(column) + 1, row).attribute, 0x1F) << row;
  }
  EXPECT_EQ(textAt(10, 18, 13), "Velde & Marsh");
  EXPECT_TRUE(colouredAt(10, 18, 13, 0x1C));
  EXPECT_EQ(textAt(10, 19, 16), "Instrument Works");
  EXPECT_TRUE(colouredAt(10, 19, 16, 0x1C));
  EXPECT_EQ(textAt(64, 20, 6), "V.4.0");
  EXPECT_TRUE(colouredAt(64, 20, 5, 0x1C));
  EXPECT_EQ(textAt(64, 17, 5), "8051");
  EXPECT_TRUE(colouredAt(64, 17, 4, 0x1D));
  EXPECT_EQ(textAt(64, 18, 14), "Simulator and");
  EXPECT_TRUE(colouredAt(64, 18, 13, 0x1D));
  EXPECT_EQ(textAt(64, 19, 9), "Debugger");
  EXPECT_TRUE(colouredAt(64, 19, 8, 0x1D));
}

// The waits of 0 show that a key already there is seen before the first step. The extended key is
// the two bytes 0 and ';', given with a length because of the NUL. Reading just the first would
// leave ';' waiting and fail the check that the key is consumed.
TEST_F(TitleTest, WaitIsSixtyStepsOfFiftyMsOrEndsAtAKey) {
  const struct {
    const char* name;
    std::string keys;
    uint64_t waitedMs;
  } cases[] = {
      {"no key", "", 3000},
      {"V shows the build date for two seconds", "V", 2000},
      {"lower-case v is any key", "v", 0},
      {"any other key", "x", 0},
      {"an extended key is one key", std::string("\0;", 2), 0},
  };
  for (const auto& c : cases) {
    platform::clearKeys();
    // The delay total adds up over calls, so each case starts again from zero.
    platform::resetVirtualClock();
    platform::pushKeys(c.keys);
    showAboutScreen();
    EXPECT_EQ(platform::virtualDelayTotalMs(), c.waitedMs) << c.name;
    EXPECT_FALSE(platform::keyWaiting()) << c.name << ": the key is consumed";
    EXPECT_EQ(platform::screenRowText(4), "") << c.name << ": the screen is cleared";
    EXPECT_EQ(cellAt(1, 1).attribute >> 4, 1) << c.name << ": still blue";
    EXPECT_EQ(platform::plainViewTake(), "") << c.name << ": not part of the transcript";
  }
}

// The first key ends the wait and is used up, but keys typed ahead after it must survive.
TEST_F(TitleTest, TwoKeysLeaveTheSecondForTheCommandLine) {
  platform::pushKeys("xy");
  showAboutScreen();
  ASSERT_TRUE(platform::keyWaiting());
  EXPECT_EQ(platform::readKey(), 'y');
}

TEST_F(TitleTest, ExitBannerFieldsColumnsAndColours) {
  showExitBanner();
  std::string row;
  // Reads the cells themselves, because screenRowText would drop the blanks at the end that belong
  // to the last field. The three fields are 37, 32 and 11 wide and fill the 80 columns.
  for (int column = 1; column <= 80; ++column) row += static_cast<char>(cellAt(column, 1).character);
  EXPECT_EQ(row.substr(0, 37), std::string(" Velde & Marsh Instrument Works").append(6, ' '));
  EXPECT_TRUE(colouredAt(1, 1, 37, 0x1C));
  EXPECT_EQ(row.substr(37, 32), std::string("KORVEL").append(26, ' '));
  EXPECT_TRUE(colouredAt(38, 1, 32, 0x1E));
  EXPECT_EQ(row.substr(69), "     V 4.0 ");
  EXPECT_TRUE(colouredAt(70, 1, 11, 0x1C));
  for (int r = 2; r <= 25; ++r) {
    EXPECT_EQ(platform::screenRowText(r), "") << r;
    // The cleared rows carry 0x0F, while the colours left for later output are 7 on 0. The two are
    // set separately and checked separately.
    EXPECT_TRUE(colouredAt(1, r, 80, 0x0F)) << r;
  }
  EXPECT_EQ(platform::screenColumn(), 1);
  EXPECT_EQ(platform::screenRow(), 5);
  EXPECT_EQ(platform::screen.foreground, 7);
  EXPECT_EQ(platform::screen.background, 0);
  EXPECT_EQ(platform::virtualDelayTotalMs(), 1500u);
  EXPECT_EQ(platform::plainViewTake(), "");
}

}  // namespace
