// CDUMP, DDUMP and PBYTE displays: argument forms, row layout, paging.
#include <gtest/gtest.h>

#include "console/dispatch.h"
#include "console/output.h"
#include "console/state.h"
#include "memory_fixture.h"
#include "platform/charset.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

namespace {

std::string codeRow(const std::string& label, int from, int count, int skipped = 0) {
  std::string hex = label + "  ";
  std::string characters;
  for (int i = 0; i < skipped; ++i) {
    hex += " _ ";
    characters += '_';
  }
  for (int i = 0; i < count; ++i) {
    uint8_t value = static_cast<uint8_t>(from + i);
    static const char kDigits[] = "0123456789ABCDEF";
    hex += ' ';
    hex += kDigits[value >> 4];
    hex += kDigits[value & 15];
    characters += value < 0x20 ? '_' : static_cast<char>(value);
  }
  hex.resize(63, ' ');
  std::string row = hex + characters;
  return platform::cp437TextToUtf8(row.substr(0, row.find_last_not_of(' ') + 1)) + "\n";
}

struct ArgumentCase {
  const char* line;
  const char* expected;  // "" = nothing printed
};

class DumpArguments : public MemoryCommands, public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(DumpArguments, PrintExactly) {
  EXPECT_EQ(out(std::string(GetParam().line) + "\n"), GetParam().expected) << GetParam().line;
}

const std::string kRow0100 = codeRow("0100H:", 0x00, 16);

INSTANTIATE_TEST_SUITE_P(
    Forms, DumpArguments,
    ::testing::Values(
        // A length of 0 ends below the start: nothing, and no error.
        ArgumentCase{"CDUMP 100 LEN 0", ""}, ArgumentCase{"CDUMP 0 LEN 0", ""},
        ArgumentCase{"CDUMP 150 LEN 0", ""},
        // Reversed ranges show nothing, across pages and within one page.
        ArgumentCase{"CDUMP 200 TO 100", ""}, ArgumentCase{"CDUMP 150 TO 140", ""},
        // The range may end exactly at FFFFh but not beyond.
        ArgumentCase{"CDUMP FF00 LEN 101", "ERROR 81: Syntax error\n"},
        ArgumentCase{"CDUMP 10000", "ERROR 81: Syntax error\n"},
        ArgumentCase{"CDUMP FFFF LEN 2", "ERROR 81: Syntax error\n"},
        // Only the three letters LEN are the keyword.
        ArgumentCase{"CDUMP 100 LENGTH 10", "ERROR 80: Syntax error\n"},
        ArgumentCase{"DDUMP 100 LENGTH 10", "ERROR 80: Syntax error\n"},
        ArgumentCase{"PBYTE 100 LENGTH 10", "ERROR 80: Syntax error\n"},
        // Eight characters per operand; a ninth is refused.
        ArgumentCase{"CDUMP 000000100", "ERROR 80: Syntax error\n"},
        ArgumentCase{"CDUMP 100 TO 000000101", "ERROR 80: Syntax error\n"},
        ArgumentCase{"CDUMP X", "ERROR 80: Syntax error\n"},
        // "=" on a display changes nothing and prints nothing.
        ArgumentCase{"CDUMP 100 = 5", ""}, ArgumentCase{"DDUMP 100 TO 10F = 5", ""}));

TEST_F(MemoryCommands, RangeFormsAndCommandWords) {
  // Every accepted command word and blanks anywhere, even inside numbers.
  for (const char* line : {"CDUMP 100 LEN 10", "CDUM 100 TO 10F", "CDU 100LEN10", "CD1 00 T O10F",
                           "CDUMP 1 00 TO 1 0F", "CDUMP 100 LEN 1 0", "CDUMP 00000100 LEN 10H",
                           "CDUMP 256T LEN 16T", "cdump 100 len 10"})
    EXPECT_EQ(out(std::string(line) + "\n"), kRow0100) << line;
  // Where the arguments start depends on how much of the word was typed.
  for (const char* line : {"PB 100", "PBY100", "PBYT 100", "PBYTE 100", "PB Y100"})
    EXPECT_EQ(out(std::string(line) + "\n"), "0100H:   00H\n") << line;
  EXPECT_EQ(out("CD\n"), "0000H:   00" + spaces(52) + "_\n");
  EXPECT_EQ(out("CD7\n"), "0007H:   07" + spaces(52) + "_\n");
  EXPECT_EQ(out("DDUMPX\n"), "ERROR 80: Syntax error\n");
  EXPECT_EQ(out("PBYTEX\n"), "ERROR 80: Syntax error\n");
  std::string lastPage;
  for (int row = 0; row < 16; ++row) lastPage += codeRow(hexWordText(0xFF00 + 16 * row) + "H:", 16 * row, 16);
  EXPECT_EQ(out("CDUMP FF00 LEN 100\n"), lastPage);
  EXPECT_EQ(out("CDUMP 00000141\n"), "0141H:   41" + spaces(52) + "A\n");
}

TEST_F(MemoryCommands, PartialRowsShowSkippedCells) {
  EXPECT_EQ(out("CDUMP 105 TO 112\n"), codeRow("0100H:", 0x05, 11, 5) + codeRow("0110H:", 0x10, 3));
  // A page boundary inside a range is just the next row.
  EXPECT_EQ(out("CDUMP 1FE LEN 4\n"), codeRow("01F0H:", 0xFE, 2, 14) + codeRow("0200H:", 0x00, 2));
}

TEST_F(MemoryCommands, SingleLocationLayouts) {
  target.codeMemory[0x120] = 'A';
  target.dataMemory[0x120] = 0x07;
  target.dataMemory[0x121] = 0xB2;  // a shade block of the PC character set
  EXPECT_EQ(out("CDUMP 120\n"), "0120H:   41" + spaces(52) + "A\n");
  EXPECT_EQ(out("DDUMP 120\n"), "0120H:   07" + spaces(52) + "_\n");
  EXPECT_EQ(out("DDUMP 121\n"), "0121H:   B2" + spaces(52) + "▓\n");
  EXPECT_EQ(out("PBYTE 121\n"), "0121H:   B2H\n");
}

TEST_F(MemoryCommands, PbyteRangeLayout) {
  target.dataMemory[0x10E] = 0xAB;
  EXPECT_EQ(out("PBYTE 10D TO 110\n"), "0100H:   " + repeat(" _  ", 13) + "00H ABH 00H\n0110H:   00H\n");
}

TEST_F(MemoryCommands, LogHoldsRowsUnchanged) {
  target.dataMemory[0x100] = 0x41;
  korvel_test::writeFile(korvel_test::workDirectory() + "/OTHER.TXT", "x");  // LIST wants a non-empty directory
  out("LIST DUMP.LOG\nDDUMP 100\nPBYTE 100\nPBYTE FF LEN 2\nDDUMP 10F TO 110\nLIST END\n");
  EXPECT_EQ(korvel_test::readFile(korvel_test::workDirectory() + "/DUMP.LOG"),
            "demo> DDUMP 100\n"
            "0100H:   41" + spaces(52) + "A\n"
            "demo> PBYTE 100\n"
            "0100H:   41H" + spaces(52) + "\n"
            "demo> PBYTE FF LEN 2\n"
            "00F0H:   " + repeat(" _  ", 15) + "00H \n"
            "0100H:   41H \n"
            "demo> DDUMP 10F TO 110\n"
            "0100H:  " + repeat(" _ ", 15) + " 00" + spaces(63 - 56) + repeat("_", 16) + "\n"
            "0110H:   00" + spaces(52) + "_\n"
            "demo> LIST END\n");
}

TEST_F(MemoryCommands, EscapeBeforeARowStopsTheListing) {
  EXPECT_EQ(out("CDUMP 100 LEN 40\n\x1b"), "");
}

// Paging needs key-by-key input: the command is dispatched directly and the
// key for the prompt is queued.
std::string pagedListing(const std::string& line, const std::string& keys) {
  platform::screenClear();
  platform::plainViewTake();
  platform::setVirtualLineInput(false);
  platform::pushKeys(keys);
  commandLine = line;
  commandFailed = true;
  dispatchCommand();
  platform::plainViewEmitAll();
  platform::setVirtualLineInput(true);
  return platform::plainViewTake();
}

int countRows(const std::string& text, const std::string& needle) {
  int rows = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++rows;
  return rows;
}

TEST_F(MemoryCommands, PromptAfterEvery23RowsAcrossPages) {
  const std::string kPrompt = "Press any key to continue or ESC to abort...\n";
  for (const char* command : {"CDUMP 80 LEN 180", "PBYTE 80 LEN 180", "XBYTE 80 LEN 180"}) {
    // Each row end takes a waiting key (and drops it unless it is ESC), so
    // the key for the prompt comes after one key per row.
    std::string shown = pagedListing(command, repeat("x", 23) + " ");
    // 23 rows, the prompt, then the 24th row at the top of a cleared screen.
    size_t prompt = shown.find(kPrompt);
    ASSERT_NE(prompt, std::string::npos) << command;
    EXPECT_EQ(countRows(shown.substr(0, prompt), "H:"), 23) << command;
    EXPECT_NE(shown.find("01E0H:"), std::string::npos) << command;
    EXPECT_EQ(shown.substr(prompt + kPrompt.size()).rfind("01F0H:", 0), 0u) << command;
    EXPECT_EQ(countRows(shown, "H:"), 24) << command;

    std::string stopped = pagedListing(command, repeat("x", 23) + "\x1b");
    EXPECT_EQ(countRows(stopped, "H:"), 23) << command;
    EXPECT_EQ(stopped.find("01F0H:"), std::string::npos) << command;
  }
  // The 23rd row prompts even when it is the last; 22 rows do not.
  EXPECT_NE(pagedListing("CDUMP 0 LEN 170", repeat("x", 23) + " ").find("Press"), std::string::npos);
  EXPECT_EQ(pagedListing("CDUMP 0 LEN 160", "").find("Press"), std::string::npos);
}

}  // namespace
