// MAP: the screen of both block maps, its editing keys, the one-line form
// and the copy in the log.
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "pod_fixture.h"
#include "target/target.h"

namespace {

using namespace pod_test;

// Runs MAP against the two 32-entry flag arrays in target, codeBlockMap and dataBlockMap, and
// checks what reaches the screen, the log and the arrays. A set flag shows as "user", a clear one
// as "vorn", and one block covers 800h bytes. Flags change only in work mode, so the editing tests
// set target.workMode first; in demo mode the screen is shown without editing. The table-driven
// tests start a new session for each case, because they compare whole arrays and a flag left from
// the case before would fail them.
class MapScreen : public PodSession {
 protected:
  // On a clear screen the box starts at row 1: blocks i and i+16 are on row
  // i + 2, the prompt on row 19.
  static int rowOfBlock(int block) { return block % 16 + 2; }
};

TEST_F(MapScreen, ShowsBothMapsWithLabelsAndColoursByOwner) {
  // Block 1 (0800H) and block 17 (8800H) share row 3, since 17 % 16 + 2 = 3, so one row shows both
  // owners in both boxes.
  target.dataBlockMap[1] = true;
  target.codeBlockMap[17] = true;
  onScreen("MAP");
  EXPECT_EQ(row(1), "╔═══════════ CODE segment ════════════╗ ╔═══════════ DATA segment ════════════╗");
  EXPECT_EQ(row(2), "║ 0000H-07FFH:vorn   8000H-87FFH:vorn ║ ║ 0000H-07FFH:vorn   8000H-87FFH:vorn ║");
  EXPECT_EQ(row(3), "║ 0800H-0FFFH:vorn   8800H-8FFFH:user ║ ║ 0800H-0FFFH:user   8800H-8FFFH:vorn ║");
  EXPECT_EQ(row(17), "║ 7800H-7FFFH:vorn   F800H-FFFFH:vorn ║ ║ 7800H-7FFFH:vorn   F800H-FFFFH:vorn ║");
  EXPECT_EQ(row(18), "╚═════════════════════════════════════╝ ╚═════════════════════════════════════╝");
  EXPECT_EQ(row(19), "Press CR and arrows to edit or ESC to exit");
  EXPECT_EQ(roles(1, 1, 79), std::string(79, 'a'));
  EXPECT_EQ(roles(1, 19, 42), std::string(42, 'l'));
  // Code 0000h-0FFFh is never the user's: shown inverted.
  EXPECT_EQ(roles(3, 3, 16), std::string(16, 'i'));
  // The arguments are column, row and length. Column 22 is code block 17 and column 43 data block
  // 1, both flagged; column 62 is data block 17, which is not.
  EXPECT_EQ(roles(22, 3, 16), std::string(16, 'l'));
  EXPECT_EQ(roles(43, 3, 16), std::string(16, 'l'));
  EXPECT_EQ(roles(62, 3, 16), std::string(16, 'a'));
  EXPECT_EQ(roles(3, 4, 16), std::string(16, 'a'));
  // Demo mode: no editing, the next prompt takes the prompt's row.
  EXPECT_EQ(platform::screenRow(), 19);
  EXPECT_EQ(platform::screenColumn(), 1);
}

TEST_F(MapScreen, TheLogGetsTheMapAsTextEvenWithTheScreenOff) {
  // Code block 2 starts at 2 * 800h = 1000H; data block 31 at F800H is the last cell of the last
  // row.
  target.codeBlockMap[2] = target.dataBlockMap[31] = true;
  std::string path = korvel_test::workDirectory() + "/MAP.LOG";
  openLog(path);
  // Switched off for the MAP command alone; the log must still get the full text.
  screenOutput = false;
  onScreen("MAP");
  screenOutput = true;
  closeLog();
  // The log form has no frame, and its heading runs straight into the first row without a line
  // break.
  std::string expected =
      "             CODE segment                            DATA segment             "
      "0000H-07FFH:vorn  8000H-87FFH:vorn      0000H-07FFH:vorn  8000H-87FFH:vorn\n"
      "0800H-0FFFH:vorn  8800H-8FFFH:vorn      0800H-0FFFH:vorn  8800H-8FFFH:vorn\n"
      "1000H-17FFH:user  9000H-97FFH:vorn      1000H-17FFH:vorn  9000H-97FFH:vorn\n";
  // Rows 3 to 14 hold no flagged block, so they can be computed: i = 3 gives 1800H-1FFFH and, for
  // block 19, 9800H-9FFFH. The rows with a flag are written out by hand.
  for (int i = 3; i < 15; ++i) {
    std::string low = hexWordText(static_cast<uint16_t>(i * 0x800));
    std::string lowEnd = hexWordText(static_cast<uint16_t>(i * 0x800 + 0x7FF));
    std::string high = hexWordText(static_cast<uint16_t>((i + 16) * 0x800));
    std::string highEnd = hexWordText(static_cast<uint16_t>((i + 16) * 0x800 + 0x7FF));
    std::string pair = low + "H-" + lowEnd + "H:vorn  " + high + "H-" + highEnd + "H:vorn";
    expected += pair + "      " + pair + "\n";
  }
  expected += "7800H-7FFFH:vorn  F800H-FFFFH:vorn      7800H-7FFFH:vorn  F800H-FFFFH:user\n";
  EXPECT_EQ(korvel_test::readFile(path), expected);
  EXPECT_EQ(row(1), "") << "nothing drawn while the screen is off";
}

// Keys from the start on code block 2, and the blocks whose flags they
// flip, given as "c" or "d" and the block number.
struct EditCase {
  const char* name;
  // Without the closing ESC, which the test adds itself.
  std::string keys;
  // Blocks separated by blanks. All flags start clear, so a block flipped once ends up set.
  const char* flipped;
};

TEST_F(MapScreen, EditingKeysMoveTheCursorAndEnterFlipsTheBlock) {
  // The cursor runs through four columns of 16: code 0-15, code 16-31, data 0-15, data 16-31. For
  // "c31", two Rights lead from code 2 over code 18 to data 2, two Ups reach data 0, and the third
  // Up goes to code 31.
  const EditCase cases[] = {
      {"Enter flips and moves down", kEnter + kEnter, "c2 c3"},
      {"Up on code block 2 stays there", kUp + kEnter, "c2"},
      {"Up above row 0 goes to row 15 of the column before", kRight + kRight + kUp + kUp + kUp + kEnter, "c31"},
      {"Left on data block 0 goes to code block 16", kRight + kRight + kUp + kUp + kLeft + kEnter, "c16"},
      {"Right on data block 16 goes to code block 2", repeat(kRight, 3) + kUp + kUp + kRight + kDown + kEnter,
       "c3"},
      {"Enter on data block 31 flips it and goes to code block 2", kLeft + repeat(kDown, 13) + kEnter + kEnter,
       "d31 c2"},
      {"Down below row 15 goes to row 0 of the next column", repeat(kDown, 14) + kEnter, "c16"},
      {"other keys do not move", "x" + kEnter, "c2"},
  };
  for (const EditCase& c : cases) {
    korvel_test::startSession();
    target.workMode = true;
    onScreen("MAP", c.keys + kEscape);
    bool expectedCode[32] = {}, expectedData[32] = {};
    std::istringstream blocks(c.flipped);
    // "d31" sets entry 31 of expectedData: the letter picks the array, the digits after it the
    // index.
    for (std::string block; blocks >> block;)
      (block[0] == 'c' ? expectedCode : expectedData)[std::atoi(block.c_str() + 1)] = true;
    // Comparing the whole array also catches a flip of a block the case does not name.
    EXPECT_EQ(0, std::memcmp(target.codeBlockMap, expectedCode, sizeof expectedCode)) << c.name;
    EXPECT_EQ(0, std::memcmp(target.dataBlockMap, expectedData, sizeof expectedData)) << c.name;
  }
}

TEST_F(MapScreen, TheCursorCellIsHighlightedAndFlippedCellsRedrawn) {
  target.workMode = true;
  // Makes the total below count the delays of this MAP alone.
  platform::resetVirtualClock();
  // Only Enter queued: the screen is looked at while MAP waits for more, at
  // the end of the input, which reads as ESC.
  onScreen("MAP", kEnter);
  EXPECT_EQ(text(3, rowOfBlock(2), 16), "1000H-17FFH:user");
  EXPECT_EQ(roles(3, rowOfBlock(2), 16), std::string(16, 'l'));
  EXPECT_EQ(roles(3, rowOfBlock(3), 16), std::string(16, 'a')) << "the cursor cell is put back when MAP ends";
  EXPECT_TRUE(target.codeBlockMap[2]);
  // Two keys were read, Enter and the ESC that the end of the input stands for: 2 * 20 ms.
  EXPECT_EQ(platform::virtualDelayTotalMs(), 40u) << "20 ms after each key";
}

struct LineCase {
  const char* line;
  bool code;  // which map changes
  int block;  // -1: none changes
  const char* output;
};

TEST_F(MapScreen, TheOneLineFormSetsSingleBlocksInWorkMode) {
  const char* kSyntax = "ERROR 80: Syntax error\n";
  // Block numbers are hexadecimal unless a T follows, so 1F and 31T both mean block 31, while 20
  // is 32 and out of range. CODE 1 is refused because code blocks 0 and 1 are never the user's.
  const LineCase cases[] = {
      {"MAP DATA 1 = ON", false, 1, ""},
      {"MAP DATA 5=ON", false, 5, ""},
      {"MAP DATA 5 = ON", false, 5, ""},
      {"MAP CODE 1F = ON", true, 31, ""},
      {"MAP CODE 31T = ON", true, 31, ""},
      {"MAP CODE 2 = ON", true, 2, ""},
      {"MAP DATA 0 = OFFICE", false, -1, ""},  // only three letters are read: OFF
      {"MAP CODE 1 = ON", true, -1, kSyntax},
      {"MAP CODE 20 = ON", true, -1, kSyntax},
      {"MAP DATA 7 = YES", false, -1, kSyntax},
      {"MAP DATA 7 = ONE", false, -1, kSyntax},
      {"MAP DISK 7 = ON", false, -1, kSyntax},
      {"MAP DATA 7 ON", false, -1, kSyntax},
      {"MAP DATA 1234 = ON", false, -1, kSyntax},
      {"MAP DATA XY = ON", false, -1, "ERROR 80: Syntax error\nERROR 80: Syntax error\n"},
  };
  for (const LineCase& c : cases) {
    korvel_test::startSession();
    target.workMode = true;
    EXPECT_EQ(korvel_test::output(std::string(c.line) + "\n"), c.output) << c.line;
    for (int block = 0; block < 32; ++block) {
      // With block -1 the comparison never holds, so every flag in both maps must still be clear.
      EXPECT_EQ(target.codeBlockMap[block], c.code && block == c.block) << c.line << " code " << block;
      EXPECT_EQ(target.dataBlockMap[block], !c.code && block == c.block) << c.line << " data " << block;
    }
  }
}

TEST_F(MapScreen, OffClearsAFlagAndDemoModeIgnoresTheOneLineForm) {
  target.workMode = true;
  // Both maps get their block 3 set, so clearing the data flag must leave the code flag alone.
  korvel_test::run("MAP DATA 3 = ON\nMAP CODE 3 = ON\nMAP DATA 3 = OFF\n");
  EXPECT_FALSE(target.dataBlockMap[3]);
  EXPECT_TRUE(target.codeBlockMap[3]);
  target.workMode = false;
  // CODE 1 is a syntax error in work mode; in demo mode even that line gives no message.
  EXPECT_EQ(korvel_test::output("MAP DATA 4 = ON\nMAP CODE 1 = ON\n"), "");
  EXPECT_FALSE(target.dataBlockMap[4]);
}

}  // namespace
