// PBYTE writes, value lists fed by the displays, XBYTE and FILL.
#include <gtest/gtest.h>

#include <algorithm>

#include "console/output.h"
#include "memory/busy_notice.h"
#include "memory_fixture.h"
#include "platform/screen.h"

namespace {

std::string dataBytes(int from, int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += static_cast<char>(target.dataMemory[(from + i) & 0xFFFF]);
  return bytes;
}

std::string codeBytes(int from, int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += static_cast<char>(target.codeMemory[(from + i) & 0xFFFF]);
  return bytes;
}

TEST_F(MemoryCommands, PbyteWritesRepeatTheValuesOverARange) {
  target.dataMemory[0x108] = 0xEE;
  EXPECT_EQ(out("PBYTE 100 TO 107 = 1,2,3\n"), "");
  EXPECT_EQ(dataBytes(0x100, 9), "\x01\x02\x03\x01\x02\x03\x01\x02\xEE");
  EXPECT_EQ(out("PBYTE 200 LEN 3 = 'AB'\n"), "");
  EXPECT_EQ(dataBytes(0x200, 4), std::string("ABA\0", 4));
  EXPECT_EQ(out("PBYTE 300 LEN 1 0 = 5\n"), "");  // blanks inside a number do not count
  EXPECT_EQ(dataBytes(0x30F, 2), std::string("\x05\0", 2));
  // To the very end of memory, and not around it.
  EXPECT_EQ(out("PBYTE FFFE LEN 2 = 7\n"), "");
  EXPECT_EQ(dataBytes(0xFFFE, 3), std::string("\x07\x07\0", 3));
}

TEST_F(MemoryCommands, PbyteSingleLocationTakesTheFirstValue) {
  EXPECT_EQ(out("PBYTE 100 = 1,2,3\n"), "");
  EXPECT_EQ(dataBytes(0x100, 2), std::string("\x01\0", 2));
}

TEST_F(MemoryCommands, PbyteWritesThatWriteNothing) {
  struct Case {
    const char* line;
    const char* printed;
  };
  for (const Case& c : {Case{"PBYTE 100 = ''", "ERROR 80: Syntax error\n"},
                        Case{"PBYTE 100 TO 10F = ''", "ERROR 80: Syntax error\n"},
                        Case{"PBYTE 100 LEN 0 = ''", "ERROR 80: Syntax error\n"},
                        Case{"PBYTE 100 LEN 0 = 5", ""},
                        Case{"PBYTE 100 TO 50 = 5", ""},
                        Case{"PBYTE 100 LENGTH 2 = 5", "ERROR 80: Syntax error\n"},
                        Case{"PBYTE FF00 LEN 101 = 5", "ERROR 81: Syntax error\n"},
                        Case{"PBYTE 100 TO 000000101 = 5", "ERROR 80: Syntax error\n"},
                        Case{"DDUMP 100 TO 101 = 5", ""}}) {
    EXPECT_EQ(out(std::string(c.line) + "\n"), c.printed) << c.line;
    EXPECT_EQ(dataBytes(0x100, 2), std::string(2, '\0')) << c.line;
  }
  // An empty list is refused even after an earlier line filled it.
  out("PBYTE 200 = 9\n");
  EXPECT_EQ(out("PBYTE 201 = ''\n"), "ERROR 80: Syntax error\n");
  EXPECT_EQ(dataBytes(0x201, 1), std::string(1, '\0'));
}

TEST_F(MemoryCommands, DisplaysFeedValueLists) {
  for (int i = 0; i < 16; ++i) target.codeMemory[0x300 + i] = static_cast<uint8_t>(0xA0 + i);
  EXPECT_EQ(out("PBYTE 200 LEN 10 = CD 300 LEN 10\n"), "");
  EXPECT_EQ(dataBytes(0x200, 16), codeBytes(0x300, 16));
  // One location and ranges of each display, mixed with numbers.
  target.dataMemory[0x500] = 0x51;
  target.dataMemory[0x501] = 0x52;
  EXPECT_EQ(out("PBYTE 400 LEN 5 = CD 301,DD 500 TO 501,PB 501,3\n"), "");
  EXPECT_EQ(dataBytes(0x400, 5), "\xA1\x51\x52\x52\x03");
  // An item that begins with a blank is a command word of its own, which
  // nothing recognises: the list then holds the first display's byte only.
  EXPECT_EQ(out("PBYTE 400 LEN 2 = CD 302, DD 500\n"), "");
  EXPECT_EQ(dataBytes(0x400, 2), "\xA2\xA2");
  // CDUMP copies code bytes the other way round only through a write, so a
  // display line with "=" stays a display that prints nothing.
  EXPECT_EQ(out("CDUMP 0 = DD 500\n"), "");
}

TEST_F(MemoryCommands, CollectingMoreThan122BytesFails) {
  EXPECT_EQ(out("PBYTE 0 LEN 7A = CD 0 LEN 7A\n"), "");
  EXPECT_EQ(dataBytes(0, 0x7A), codeBytes(0, 0x7A));
  std::memset(target.dataMemory, 0, 0x100);
  EXPECT_EQ(out("PBYTE 0 LEN 7B = CD 0 LEN 7B\n"), "ERROR 82: Syntax error\n");
  EXPECT_EQ(out("PBYTE 0 = 1,CD 0 LEN 7A\n"), "ERROR 82: Syntax error\n");
  EXPECT_EQ(out("PBYTE 0 = CD 0 LEN 79,CD 7,DD 8\n"), "ERROR 82: Syntax error\n");
  EXPECT_EQ(dataBytes(0, 0x100), std::string(0x100, '\0'));
}

TEST_F(MemoryCommands, EscapeStopsRangeWritesBeforeTheFirstByte) {
  EXPECT_EQ(out("PBYTE 100 TO 1FF = 5\n\x1b"), "");
  EXPECT_EQ(out("FILL 100 TO 1FF = 5\n\x1b"), "");
  EXPECT_EQ(out("XBYTE 100 TO 1FF = 5\n\x1b"), "");
  EXPECT_EQ(dataBytes(0x100, 2), std::string("\x05\0", 2));  // XBYTE tests after a byte
  EXPECT_EQ(codeBytes(0x100, 2), std::string("\x05\x01", 2));  // so does FILL
  EXPECT_EQ(out("XBYTE 100 TO 1FF\n\x1b"), "0100H:   05 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00       _"
                                          "_______________\n");
}

TEST_F(MemoryCommands, XbyteShowsLocationsAndRows) {
  for (int i = 0; i < 6; ++i) target.dataMemory[0x105 + i] = static_cast<uint8_t>('A' + i);
  target.dataMemory[0x100] = 0xB1;
  EXPECT_EQ(out("XBYTE 105 TO 10A\n"),
            "0100H:   " + repeat("__ ", 5) + "41 42 43 44 45 46 " + spaces(15) + spaces(6) + "_____ABCDEF\n");
  EXPECT_EQ(out("XBYTE 100 TO 100\n"), "0100H:   B1\n");
  EXPECT_EQ(out("XB 100\n"), "0100H:   B1\n");
  EXPECT_EQ(out("XBYTE 100 TO 101\n"), "0100H:   B1 00 " + spaces(14 * 3 + 6) + "▒_\n");
  // The last row of memory ends the display; nothing wraps to 0000h.
  EXPECT_EQ(out("XBYTE FFF8 TO FFFF\n"), "FFF0H:   " + repeat("__ ", 8) + repeat("00 ", 8) + spaces(6) +
                                              repeat("_", 16) + "\n");
  EXPECT_EQ(out("XBYTE FFF0 LEN 20\n"), "FFF0H:   " + repeat("00 ", 16) + spaces(6) + repeat("_", 16) + "\n");
}

TEST_F(MemoryCommands, AddressesInTheLabelColourTheRestNormal) {
  for (const char* line : {"XBYTE 100 TO 101", "XBYTE 100", "CDUMP 100 LEN 2", "DDUMP 100", "PBYTE 100 LEN 2"}) {
    onClearScreen(line);
    EXPECT_EQ(attributeAt(1, 1), kLabelAttribute) << line;
    EXPECT_EQ(attributeAt(6, 1), kLabelAttribute) << line;  // the ":" after the address
    EXPECT_EQ(attributeAt(10, 1), kNormalAttribute) << line;
  }
}

TEST_F(MemoryCommands, XbyteWritesAndChecksEveryByte) {
  target.dataMemory[0x104] = 0xEE;
  // In demo mode every byte reads back as written: nothing is printed.
  EXPECT_EQ(out("XBYTE 100 TO 103 = 1,2\n"), "");
  EXPECT_EQ(dataBytes(0x100, 5), "\x01\x02\x01\x02\xEE");
  EXPECT_EQ(out("XBYTE 300 = 1,2,3\n"), "");
  EXPECT_EQ(dataBytes(0x300, 2), std::string("\x01\0", 2));
  EXPECT_EQ(out("XBYTE FFFF = 9,8\n"), "");
  EXPECT_EQ(dataBytes(0xFFFF, 2), std::string("\x09\0", 2));
  EXPECT_EQ(out("XBYTE 0 TO FFFF = 0,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F,10\n"), "");
  for (int a = 0; a < 65536; a += 4093) ASSERT_EQ(target.dataMemory[a], a % 17) << a;
}

TEST_F(MemoryCommands, FillRepeatsItsValuesAndStopsAtFFFF) {
  target.codeMemory[0] = 0xEE;
  EXPECT_EQ(out("FILL FFFE TO FFFF = 1,2,3\n"), "");
  EXPECT_EQ(codeBytes(0xFFFE, 3), "\x01\x02\xEE");
  EXPECT_EQ(out("FILL 10 LEN 5 = 1,2\n"), "");
  EXPECT_EQ(codeBytes(0x10, 6), "\x01\x02\x01\x02\x01\x15");
  // A reversed range runs to the end of memory.
  EXPECT_EQ(out("FILL F000 TO 10 = 5\n"), "");
  EXPECT_EQ(codeBytes(0xFFFF, 2), "\x05\xEE");
  EXPECT_EQ(codeBytes(0xF000, 1), "\x05");
}

TEST_F(MemoryCommands, FillWithoutValuesWritesZero) {
  EXPECT_EQ(out("FILL 1 TO 80\n"), "");
  EXPECT_EQ(codeBytes(0, 0x82), std::string(0x81, '\0') + "\x81");
  target.codeMemory[0] = target.codeMemory[1] = 0xEE;
  EXPECT_EQ(out("FILL\n"), "");
  EXPECT_EQ(codeBytes(0, 2), std::string("\0\xEE", 2));
}

// The values 01h, 02h, ... as the items of a value list.
std::string valueItems(int count) {
  std::string items;
  for (int v = 1; v <= count; ++v) {
    if (v > 1) items += ',';
    items += hexByteText(static_cast<uint8_t>(v));
  }
  return items;
}

// What one line printed, after its echo, which a long line takes two rows.
std::string printedBy(const std::string& line) {
  std::string echo = "demo> " + line, rows;
  for (size_t at = 0; at < echo.size(); at += 80) rows += echo.substr(at, 80) + "\n";
  std::string shown = korvel_test::run(line + "\n");
  EXPECT_EQ(shown.substr(0, rows.size()), rows);
  return shown.substr(std::min(rows.size(), shown.size()));
}

// What these two cannot write as typed is refused, not written otherwise:
// texts and nested displays (the split keeps numbers only, and reads CD 100
// as two), values past the 33rd (the split drops them) and a line the split
// failed on.
TEST_F(MemoryCommands, XbyteAndFillRefuseValuesTheyCannotWriteAsTyped) {
  struct Case {
    std::string line;
    const char* printed;
  };
  const char* kRefused = "ERROR 80: Syntax error\n";
  const char* kSplitFailed = "ERROR 8E: Syntax error\nERROR 8F: Syntax error\n";
  for (const Case& c : {Case{"XBYTE 100 = 'AB'", kRefused}, Case{"XBYTE 100 TO 103 = 1,'AB'", kRefused},
                        Case{"FILL 100 TO 103 = 1,'AB',2", kRefused}, Case{"FILL 100 = CDUMP 0 LEN 2", kRefused},
                        Case{"FILL 100 TO 103 = CD 100", kRefused}, Case{"XBYTE 100 = 1,DD 0 TO 1", kRefused},
                        Case{"XBYTE 100 TO 121 = " + valueItems(34), kRefused},
                        Case{"FILL 100 TO 121 = " + valueItems(34), kRefused},
                        Case{"XBYTE 100 TO 103 5 = 7", kSplitFailed}, Case{"FILL 100 TO 103 5", kSplitFailed},
                        Case{"XBYTE 100 TO 103 5", kSplitFailed},
                        Case{"FILL 100 TO = 7", " TO without ADR2\nERROR 8F: Syntax error\n"}}) {
    target.dataMemory[0x100] = target.codeMemory[0x100] = 0xEE;
    EXPECT_EQ(printedBy(c.line), c.printed) << c.line;
    EXPECT_TRUE(commandFailed) << c.line;
    EXPECT_EQ(dataBytes(0x100, 1), "\xEE") << c.line;
    EXPECT_EQ(codeBytes(0x100, 1), "\xEE") << c.line;
  }
  // Thirty-three values are all kept.
  EXPECT_EQ(printedBy("XBYTE 100 TO 121 = " + valueItems(33)), "");
  EXPECT_EQ(printedBy("FILL 100 TO 121 = " + valueItems(33)), "");
  EXPECT_EQ(dataBytes(0x120, 2), "\x21\x01");
  EXPECT_EQ(codeBytes(0x120, 2), "\x21\x01");
}

TEST_F(MemoryCommands, BusyNoticeFromTheHundredAndThirtiethByte) {
  platform::screenGotoXY(1, 5);
  EXPECT_EQ(showBusyNotice(0, 0x80), 0);  // 129 bytes
  EXPECT_EQ(platform::screenRowText(5), "");
  EXPECT_EQ(showBusyNotice(0, 0x81), 5);  // 130 bytes
  EXPECT_EQ(platform::screenRowText(5), "Please wait...");
  EXPECT_EQ(platform::screenColumn(), 1);
  EXPECT_EQ(showBusyNotice(0xFFFE, 0x0001), 0);  // spans count modulo 64 KB
  removeBusyNotice(5);
  EXPECT_EQ(platform::screenRowText(5), "");
}

TEST_F(MemoryCommands, BusyNoticeIsNeverLoggedNorLeftBehind) {
  korvel_test::writeFile(korvel_test::workDirectory() + "/OTHER.TXT", "x");
  std::string shown = korvel_test::run("LIST W.LOG\nFILL 0 TO 81\nXBYTE 0 TO 81 = 1\nFILL 0 TO 10\nLIST END\n");
  EXPECT_EQ(shown,
            "demo> LIST W.LOG\ndemo> FILL 0 TO 81\ndemo> XBYTE 0 TO 81 = 1\ndemo> FILL 0 TO 10\n"
            "demo> LIST END\n");
  EXPECT_EQ(korvel_test::readFile(korvel_test::workDirectory() + "/W.LOG"),
            "demo> FILL 0 TO 81\ndemo> XBYTE 0 TO 81 = 1\ndemo> FILL 0 TO 10\ndemo> LIST END\n");
}

}  // namespace
