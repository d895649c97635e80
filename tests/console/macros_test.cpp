#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "console/execute.h"
#include "console/output.h"
#include "console/scripts.h"
#include "console/state.h"
#include "console/symbols.h"
#include "console/session.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "support/session.h"

namespace {

using korvel_test::output;
using korvel_test::readFile;
using korvel_test::workDirectory;
using korvel_test::writeFile;

TEST(Define, TypedMacroEndsWithEmAndRuns) {
  korvel_test::startSession();
  EXPECT_EQ(output("DEFINE :T\nreset=%1\nEM\n"), "MAC> reset=%1\nMAC> EM\n");
  ASSERT_EQ(macroStore.macroCount, 1);
  EXPECT_EQ(macroStore.names[0], ":T");
  EXPECT_EQ(output("MACRO :T\n"), "DEFINE :T\nRESET=%1\nEM\n");
  EXPECT_EQ(output(":T=5\n"), "");
  EXPECT_EQ(output("DEFINE :T\nDEFINE\nDEFINE X\nDEFINE ::X\n"),
            "ERROR 91: Macro error\nERROR 80: Syntax error\nERROR 80: Syntax error\nERROR 80: Syntax error\n");
}

TEST(Define, TwentyMacrosAtMost) {
  korvel_test::startSession();
  std::string script;
  for (int i = 0; i < 21; ++i) script += "DEFINE :M" + std::to_string(i) + "\nEM\n";
  std::string shown = output(script);
  EXPECT_EQ(macroStore.macroCount, 20);
  EXPECT_NE(shown.find("ERROR 92: Macro error"), std::string::npos);
}

// A typed definition that fills the store ends where the store does, says
// so, and the lines typed after that run as commands.
TEST(Define, ATypedDefinitionEndsWhereTheStoreIsFull) {
  korvel_test::startSession();
  std::string script = "DEFINE :BIG\n";
  for (int i = 0; i < 194; ++i) script += "RESET\n";
  writeFile(workDirectory() + "/big.txt", script);
  output("INCLUDE BIG.TXT\n");
  ASSERT_EQ(macroStore.linesUsed, 195);
  EXPECT_EQ(output("DEFINE :X\nR1=1\nR1=2\nR1=3\nR1=4\nR1=5\nEM\nR1\n"),
            "MAC> R1=1\nMAC> R1=2\nMAC> R1=3\nMAC> R1=4\nERROR 92: Macro error\nR1= 05H\n");
  EXPECT_EQ(macroStore.linesUsed, 200);
  EXPECT_EQ(macroStore.macroCount, 2);
  EXPECT_EQ(output("MACRO :X\n"), "DEFINE :X\nR1=1\nR1=2\nR1=3\nR1=4\n");
}

// A script larger than the store or the table is loaded as far as they
// reach, and says once that the rest was left out.
TEST(Include, WhatTheStoreCannotHoldIsReported) {
  struct Case {
    int headers;
    int bodyLines;
    bool reported;
  };
  for (const Case& c :
       {Case{20, 180, false}, Case{20, 181, true}, Case{21, 0, true}, Case{21, 5, true}, Case{1, 199, false},
        Case{21, 200, true}}) {
    korvel_test::startSession();
    std::string script;
    for (int i = 0; i < c.headers; ++i) script += "DEFINE :M" + std::to_string(i) + "\n";
    for (int i = 0; i < c.bodyLines; ++i) script += "RESET\n";
    writeFile(workDirectory() + "/big.txt", script);
    std::string shown = output("INCLUDE BIG.TXT\n");
    // A 21st header ends the load: it and the lines after it stay out.
    int lines = c.headers > 20 ? 20 : std::min(c.headers + c.bodyLines, 200);
    EXPECT_EQ(macroStore.linesUsed, lines) << c.headers << " " << c.bodyLines;
    EXPECT_EQ(macroStore.macroCount, std::min(c.headers, 20));
    // Said once, after the lines that fit, even when both ran out.
    size_t said = shown.find("ERROR 92: Macro error");
    EXPECT_EQ(said != std::string::npos, c.reported) << c.headers << " " << c.bodyLines;
    if (c.reported) {
      EXPECT_EQ(shown.substr(said), "ERROR 92: Macro error\n") << c.headers << " " << c.bodyLines;
    }
  }
}

// The macros that did not fit are not folded into the last one that did:
// it runs its own line only, and no name beyond the twentieth is listed.
TEST(Include, MacrosBeyondTheTableStayOutOfTheLastOne) {
  korvel_test::startSession();
  std::string script;
  for (int i = 0; i < 22; ++i) script += "DEFINE :M" + std::to_string(i) + "\nR1=" + std::to_string(i) + "T\n";
  writeFile(workDirectory() + "/many.txt", script);
  output("INCLUDE MANY.TXT\n");
  EXPECT_EQ(macroStore.linesUsed, 40);
  EXPECT_EQ(output(":M19\nR1\n"), "R1= 13H\n");
  EXPECT_EQ(output("MACRO\n").find(":M20"), std::string::npos);
}

TEST(MacroListing, NamesThreeToARowAndAllLines) {
  korvel_test::startSession();
  writeFile(workDirectory() + "/m.txt", "DEFINE :A\nRESET\nDEFINE :B\nDEFINE :C\nDEFINE :D\n");
  output("INCLUDE M.TXT\n");
  std::string pad(24, ' ');
  EXPECT_EQ(output("MACRO\n"), ":A" + pad + ":B" + pad + ":C\n:D\n");
  EXPECT_EQ(output("MACRO ALL\n"), "DEFINE :A\nRESET\nDEFINE :B\nDEFINE :C\nDEFINE :D\n");
  EXPECT_EQ(output("MACRO :Z\n"), "ERROR 80: Syntax error\n");
  // Run as a macro line, the listing still reads the stored headers.
  output("DEFINE :L\nMACRO\nEM\n");
  EXPECT_EQ(output(":L\n"), ":A" + pad + ":B" + pad + ":C\n:D" + pad + ":L\n");
}

TEST(RemoveAndPut, MacrosAndSymbolsByNameOrAll) {
  korvel_test::startSession();
  writeFile(workDirectory() + "/m.txt", "DEFINE :A\nRESET\nDEFINE :AB\nEM\nDEFINE :C\nRESET\nRESET\n");
  writeFile(workDirectory() + "/s.sym", ".A=5\n.AB=6\n.START=0100\n");
  output("INCLUDE M.TXT\nINCLUDE S.SYM SYMBOL\n");
  EXPECT_EQ(symbolTable.size(), 3u);

  EXPECT_EQ(output("PUT OUT.TXT :C\nPUT SYMS.TXT .AB\nPUT NONE.TXT .Q\n"), "ERROR 80: Syntax error\n");
  EXPECT_EQ(readFile(workDirectory() + "/OUT.TXT"), "DEFINE :C\nRESET\nRESET\n");
  // .AB names .A too: the text is compared after each character.
  EXPECT_EQ(readFile(workDirectory() + "/SYMS.TXT"), ".A=5\n.AB=6\n");

  output("REMOVE :AB\n");  // also removes :A
  ASSERT_EQ(macroStore.macroCount, 1);
  EXPECT_EQ(macroStore.names[0], ":C");
  EXPECT_EQ(macroStore.linesUsed, 3);
  EXPECT_EQ(macroStore.lines[0], "DEFINE :C");
  output("REMOVE .AB\n");
  ASSERT_EQ(symbolTable.size(), 1u);
  EXPECT_EQ(symbolTable[0], ".START=0100");
  output("REMOVE MACRO\nREMOVE SYMBOL\n");
  EXPECT_EQ(macroStore.macroCount, 0);
  EXPECT_EQ(symbolTable.size(), 0u);
  // An empty table writes nothing: the file is made, empty, and 80h follows.
  EXPECT_EQ(output("PUT EMPTY.SYM SYMBOL\n"), "ERROR 80: Syntax error\n");
  EXPECT_EQ(readFile(workDirectory() + "/EMPTY.SYM"), "");
}

// What PUT writes, INCLUDE reads back whole, also past an empty line typed
// into a macro (which would end the script when read back).
TEST(RemoveAndPut, PutThenIncludeGivesBackEveryMacro) {
  korvel_test::startSession();
  writeFile(workDirectory() + "/OTHER.TXT", "");  // the directory test wants an entry
  EXPECT_EQ(output("DEFINE :X\nACC=5\n\nB=6\nEM\nDEFINE :Y\nSP=9\nEM\nPUT BACK.TXT MACRO\n"),
            "MAC> ACC=5\nMAC>\nMAC> B=6\nMAC> EM\nMAC> SP=9\nMAC> EM\n");
  std::string stored = output("MACRO ALL\n");
  output("REMOVE MACRO\nINCLUDE BACK.TXT\n");
  EXPECT_EQ(macroStore.macroCount, 2);
  EXPECT_EQ(output("MACRO ALL\n"), stored);  // the empty line comes back as a blank
  output(":Y\n");
  EXPECT_EQ(output("SP\n"), "SP= 09H    DATA[SP]= 00H\n");
}

// Stored lines are written byte for byte: a line that begins with a NUL
// byte (a script or a batch line may hold one) must not come out as an
// empty line, which would end the file for INCLUDE.
TEST(RemoveAndPut, PutWritesLinesWithNulBytesWhole) {
  korvel_test::startSession();
  std::string script("DEFINE :A\n\0X\nSP=9\nDEFINE :B\nB=6\n", 32);
  std::string symbols(".A=1\n\0.B=2\n.C=3\n", 16);
  writeFile(workDirectory() + "/IN.TXT", script);
  writeFile(workDirectory() + "/IN.SYM", symbols);
  output("INCLUDE IN.TXT\nINCLUDE IN.SYM SYMBOL\nPUT OUT.TXT MACRO\nPUT OUT.SYM SYMBOL\n");
  EXPECT_EQ(readFile(workDirectory() + "/OUT.TXT"), script);
  EXPECT_EQ(readFile(workDirectory() + "/OUT.SYM"), symbols);
}

// A name with a wildcard names no file to create: the host would take the
// pattern literally and leave a script called *.TXT behind.
TEST(RemoveAndPut, AWildcardNameMakesNoFile) {
  korvel_test::startSession();
  writeFile(workDirectory() + "/OTHER.TXT", "");  // the directory test wants an entry
  output("DEFINE :A\nEM\n");
  EXPECT_EQ(output("PUT *.TXT MACRO\nPUT A?.INC :A\n"), "ERROR 30: File error\nERROR 30: File error\n");
  EXPECT_TRUE(commandFailed);
  EXPECT_FALSE(std::filesystem::exists(workDirectory() + "/*.TXT"));
  EXPECT_FALSE(std::filesystem::exists(workDirectory() + "/A?.INC"));
}

// A file that cannot take the whole script (a full disk, here a file size
// limit) is an error, not a silently short script: the old script stays as
// it was, and nothing is left beside it.
TEST(RemoveAndPut, PutThatCannotWriteTheWholeFileFailsAndKeepsTheOldFile) {
  korvel_test::startSession();
  std::string script = "DEFINE :A\n";
  for (int i = 0; i < 40; ++i) script += "IBYTE 30=" + std::to_string(i) + "\n";
  output(script + "EM\n");
  writeFile(workDirectory() + "/P.INC", "DEFINE :OLD\nR0=1\n");
  std::string shown = korvel_test::outputWithFileSizeLimit("PUT P.INC MACRO\n", 100);
  EXPECT_EQ(shown, "ERROR 30: File error\n");
  EXPECT_TRUE(commandFailed);
  EXPECT_EQ(readFile(workDirectory() + "/P.INC"), "DEFINE :OLD\nR0=1\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(workDirectory()), {}), 1);
}

// In a macro line the blanks are gone: the name still starts right after
// PUT, so PUTAB.MAC writes AB.MAC, the name the line shows.
TEST(RemoveAndPut, TheNameInAMacroLineIsTheNameShown) {
  korvel_test::startSession();
  writeFile(workDirectory() + "/OTHER.TXT", "");  // the directory test wants an entry
  output("DEFINE :X\nR0=1\nEM\nDEFINE :M\nPUT AB.MAC,:X\nEM\n");
  EXPECT_EQ(output(":M\n"), "");
  EXPECT_EQ(readFile(workDirectory() + "/AB.MAC"), "DEFINE :X\nR0=1\nEM\n");
  EXPECT_FALSE(std::filesystem::exists(workDirectory() + "/B.MAC"));
}

TEST(Symbols, SubstitutedInCommandLinesAndListed) {
  korvel_test::startSession();
  writeFile(workDirectory() + "/s.sym", ".STARTX=5\n.START=7\n.W=RES\n");
  output("INCLUDE S.SYM SYMBOL\n");
  commandLine = "GO .START .STARTX .A,.B";
  substituteSymbols();
  EXPECT_EQ(commandLine, "GO 7 5 .A,.B");
  // Lines that name symbols themselves keep the words as typed.
  for (const char* line : {"DEF .START", "PUT F.SYM .START", "INC .START", "REM .START"}) {
    commandLine = line;
    expandAliases();
    EXPECT_EQ(commandLine, line);
  }
  EXPECT_EQ(output("SYMBOL\n"), "  .STARTX=5" + std::string(23 + 6, ' ') + ".START=7\n  .W=RES\n");
  // The listing is the screen's only.
  output("LIST S.LOG\nSYMBOL\nLIST END\n");
  EXPECT_EQ(readFile(workDirectory() + "/S.LOG"), "demo> SYMBOL\ndemo> LIST END\n");
}

// A word is "." up to the next blank and names an entry only as a whole;
// a value that names a later entry takes that entry's value in turn.
TEST(Symbols, WordsMatchWholeNamesAndFollowLaterEntries) {
  struct Case {
    const char* file;
    const char* line;
    const char* expected;
  };
  const Case cases[] = {
      {".A=5\n", "GO .AB", "GO .AB"},
      {".AB=6\n", "GO .A", "GO .A"},
      {".A=5\n.AB=6\n", "X .AB .A", "X 6 5"},
      {".C=.A\n.A=1\n", "GO .C", "GO 1"},
      {".A=1\n.C=.A\n", "GO .C", "GO .A"},  // the scan goes on after the "."
      // An empty value is no value: the word stays, and the line is refused.
      {".A=\n", "GO .A 5", "GO .A 5"},
  };
  for (const Case& c : cases) {
    korvel_test::startSession();
    writeFile(workDirectory() + "/s.sym", c.file);
    output("INCLUDE S.SYM SYMBOL\n");
    commandLine = c.line;
    substituteSymbols();
    EXPECT_EQ(commandLine, c.expected) << c.file << c.line;
  }
}

// A line too long for an entry is shown, reported and left out (cut, it
// would keep a shorter value or none); blanks past the limit carry nothing.
// A name whose value is empty refuses the line that uses it, rather than
// reading as nothing: GO from the PC, address 0.
TEST(Symbols, LongLinesAndEmptyValuesGiveErrors) {
  korvel_test::startSession();
  std::string longLine = ".LONG_NAME_THAT_IS_LONGER_THAN=0100";
  writeFile(workDirectory() + "/s.sym",
            ".E=\n" + longLine + "\n.OK=0200" + std::string(30, ' ') + "\n.BLANK=" + std::string(30, ' ') + "\n");
  EXPECT_EQ(output("INCLUDE S.SYM SYMBOL\n"),
            ".E=\n" + longLine + "\nERROR 92: Macro error\n.OK=0200\n.BLANK=\n");
  EXPECT_EQ(symbolTable.size(), 3u);
  EXPECT_EQ(symbolTable[1], ".OK=0200" + std::string(24, ' '));
  for (const char* line : {"GO .E", "GO .BLANK", "XBYTE .E", "DD .E", "IBYTE 30=.E", "GO .LONG_NAME_THAT_IS_LONGER_THAN"}) {
    output("PC=123\n");
    EXPECT_EQ(output(std::string(line) + "\n"), "ERROR 80: Syntax error\n") << line;
    EXPECT_EQ(output("PC\n"), "PC=0123H\n") << line;
  }
  EXPECT_EQ(output("XBYTE .OK\n"), "0200H:   00\n");
}

// The table has 100 entries: a symbol file is read as far as it reaches,
// and a file that does not fit says so (as a script larger than the store).
TEST(Symbols, WhatTheTableCannotHoldIsReported) {
  struct Case {
    int before;  // entries loaded by an earlier file
    int lines;
    bool reported;
  };
  for (const Case& c : {Case{0, 100, false}, Case{0, 101, true}, Case{60, 40, false}, Case{60, 41, true},
                        Case{100, 1, true}}) {
    korvel_test::startSession();
    std::string first, second;
    for (int i = 0; i < c.before; ++i) first += ".A" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    for (int i = 0; i < c.lines; ++i) second += ".B" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    writeFile(workDirectory() + "/first.sym", first);
    writeFile(workDirectory() + "/second.sym", second);
    if (c.before > 0) output("INCLUDE FIRST.SYM SYMBOL\n");
    std::string shown = output("INCLUDE SECOND.SYM SYMBOL\n");
    EXPECT_EQ(symbolTable.size(), static_cast<size_t>(std::min(c.before + c.lines, 100))) << c.before << " " << c.lines;
    EXPECT_EQ(symbolTable[99].empty(), c.before + c.lines < 100);
    EXPECT_EQ(shown.find("ERROR 92: Macro error") != std::string::npos, c.reported) << c.before << " " << c.lines;
  }
}

TEST(Help, TopicsFromTheHelpFile) {
  korvel_test::startSession();
  writeFile(workDirectory() + "/help.txt",
            "HELP      help text\nfirst\n\nGO        go\nrun\nSTEP      step\nmore\n \nEND\nX         x\nnever\n");
  EXPECT_EQ(output("HELP\n"), "first\n");
  EXPECT_EQ(output("HELP 5\n"), "first\n");
  EXPECT_EQ(output("help go\n"), "run\nSTEP      step\nmore\n");
  EXPECT_EQ(output("HELP X\nHELP ABCDEFGHIJ\n"), "ERROR 80: Syntax error\nERROR 80: Syntax error\n");
  std::remove((workDirectory() + "/help.txt").c_str());
  EXPECT_EQ(output("HELP\n"), "ERROR 30: File error\nERROR 80: Syntax error\n");
}

TEST(Help, LayoutsOfTheHelpFile) {
  const struct {
    const char* file;  // nullptr: no help file at all
    const char* line;
    const char* shown;
  } cases[] = {
      {"GO        go\r\nrun\r\n\r\nmore\r\n", "HELP GO\n", "run\n"},  // DOS line ends
      {"GO        go\n  \nx\n \nnot this\n", "HELP GO\n", "\nx\n"},  // one blank ends it, two do not
      {"GO        go\nrun\nEND\nnot this\n", "HELP GO\n", "run\n"},
      {"GO        go (any text)\nrun", "HELP GO\n", "run\n"},  // no line end at the end of the file
      {"GO        go\n\nSTEP      step\n", "HELP GO\n", ""},   // a topic without text is still found
      {"STEP      step", "HELP STEP\n", ""},
      {"NINECHARS ninechars\nnine\n", "HELP NINECHARS\n", "nine\n"},
      {"GO       go\nrun\n", "HELP GO\n", "ERROR 80: Syntax error\n"},  // key one blank short
      {"GO        GO\nrun\n", "HELP GO\n", "ERROR 80: Syntax error\n"},  // the second name in lower case
      {nullptr, "HELP ABCDEFGHIJ\n", "ERROR 80: Syntax error\n"},       // too long to look for the file
  };
  for (const auto& c : cases) {
    korvel_test::startSession();
    if (c.file) writeFile(workDirectory() + "/HELP.TXT", c.file);
    EXPECT_EQ(output(c.line), c.shown) << c.line << (c.file ? c.file : "(no file)");
  }
  // With screen output off, as in korvel.ini, the topic is still shown.
  korvel_test::startSession();
  writeFile(workDirectory() + "/HELP.TXT", "GO        go\nrun\n");
  screenOutput = false;
  EXPECT_EQ(output("HELP GO\n"), "run\n");
  EXPECT_FALSE(screenOutput);
}

// The index of topics comes from the command table, in the place of a line
// that is only "Topics:"; any other line stays as it is.
TEST(Help, TheIndexStandsWhereTheFileSaysTopics) {
  korvel_test::startSession();
  writeFile(workDirectory() + "/HELP.TXT", "HELP      help\nfirst\nTopics:\nTopics: mine\n Topics:\nlast\n\n");
  EXPECT_EQ(output("HELP\n"),
            "first\n"
            "Topics: GO STEP BREAK TRACE ECHO VIEW DASM ASM CDUMP DDUMP PBYTE XBYTE\n"
            "        FILL IBYTE REGS TIME RES LIST INCLUDE DEFINE MACRO PUT REMOVE\n"
            "        SYMBOL MEMORY LOAD XLOAD LOADD SAVE CHECK DIR CHDIR COLOR\n"
            "        BAUD MAP PIN TEST PAUSE CLS KEYS EXIT PROFILE CHIP UART SOURCE\n"
            "        NEXT FINISH UNTIL INIT WATCH HISTORY COVERAGE VCD DRIVE PERIPH\n"
            "Topics: mine\n"
            " Topics:\n"
            "last\n");
}

TEST(Help, ShippedHelpFileHasEveryListedTopic) {
  korvel_test::startSession();
  std::string shipped = readFile(std::string(KORVEL_SOURCE_DIR) + "/HELP.TXT");
  writeFile(workDirectory() + "/HELP.TXT", shipped);
  // The topic list of the first page, up to the line that is not indented.
  std::string shownFirst = output("HELP\n");
  size_t from = shownFirst.find("Topics:");
  ASSERT_NE(from, std::string::npos);
  std::string list;
  for (size_t at = from + 7; at < shownFirst.size();) {
    size_t end = shownFirst.find('\n', at);
    list += shownFirst.substr(at, end - at) + " ";
    at = end + 1;
    if (shownFirst.compare(at, 8, "        ") != 0) break;
  }
  std::istringstream topics(list);
  int count = 0;
  for (std::string topic; topics >> topic; ++count) {
    std::string shown = output("HELP " + topic + "\n");
    EXPECT_EQ(shown.find("ERROR"), std::string::npos) << topic;
    EXPECT_NE(shown.find(topic), std::string::npos) << topic;
  }
  EXPECT_GE(count, 30);
}

TEST(MemorySummary, BoxOnScreenPlainFormInLog) {
  korvel_test::startSession();
  writeFile(workDirectory() + "/keep", "");
  std::string shown = output("LIST M.LOG\nMEMORY\nLIST END\n");
  EXPECT_NE(shown.find("║ PBYTE (ext.data ) │  location   │  TO location  │              ║"), std::string::npos);
  std::string log = readFile(workDirectory() + "/M.LOG");
  EXPECT_NE(log.find("   | PBYTE (ext.data ) |  location   |  TO location  |  = value     |\n"), std::string::npos);
  EXPECT_EQ(log.find("║"), std::string::npos);
  // Every line of the box is 69 characters wide.
  size_t boxLines = 0;
  size_t start = 0;
  while (start < shown.size()) {
    size_t end = shown.find('\n', start);
    std::string line = shown.substr(start, end - start);
    start = end + 1;
    if (line.rfind("   ", 0) != 0) continue;
    size_t characters = 0;
    for (unsigned char c : line) characters += (c & 0xC0) != 0x80;
    EXPECT_EQ(characters, 69u) << line;
    ++boxLines;
  }
  EXPECT_EQ(boxLines, 11u);
}

}  // namespace

namespace {

// The "MAC>" lines typed key by key: completion on the first blank, ESC.
TEST(Define, KeyByKeyLinesCompleteAndEscapeEnds) {
  korvel_test::startSession();
  platform::setVirtualLineInput(false);
  platform::pushKeys("DEFINE :K\r");
  platform::pushKeys("dd 1\r");    // DDUMP and the typed blank
  platform::pushKeys("rem \r");    // a group of several names: REMOVE, two blanks
  platform::pushKeys("xyz\x1b\x1b");  // ESC clears, ESC on the empty line ends
  // Backspace takes the last character back, an arrow key is ignored, and
  // F10 acts as ESC.
  const std::string f10("\0\x44", 2), up("\0\x48", 2);
  platform::pushKeys("DEFINE :F\rab\b" + up + "c\rx" + f10 + f10);
  runMainLoop();
  platform::setVirtualLineInput(true);
  ASSERT_EQ(macroStore.macroCount, 2);
  EXPECT_EQ(macroStore.lines[1], "DDUMP 1");
  EXPECT_EQ(macroStore.lines[2], "REMOVE  ");
  EXPECT_EQ(macroStore.lines[3], "EM");
  EXPECT_EQ(macroStore.lines[5], "AC");
  EXPECT_EQ(macroStore.lines[6], "EM");
  EXPECT_EQ(macroStore.linesUsed, 7);
}

}  // namespace

namespace {

// A full "MAC>" line shows no more than it takes.
TEST(Define, FullKeyByKeyLineShowsWhatItTakes) {
  korvel_test::startSession();
  platform::setVirtualLineInput(false);
  platform::pushKeys("DEFINE :F\r" + std::string(130, 'a') + "\r\x1b");
  runMainLoop();
  platform::setVirtualLineInput(true);
  int row = 1;
  while (platform::screenRowText(row).rfind("MAC> A", 0) != 0) ASSERT_LT(++row, 25);
  EXPECT_EQ(platform::screenRowText(row), "MAC> " + std::string(75, 'A'));
  EXPECT_EQ(platform::screenRowText(row + 1), std::string(122 - 75, 'A'));
  EXPECT_EQ(macroStore.lines[1], std::string(80, 'A'));
}

// Lines loaded before any macro exists belong to none: a macro typed in
// afterwards has only its own lines.
TEST(Define, AfterAScriptWithoutHeaders) {
  korvel_test::startSession();
  writeFile(workDirectory() + "/plain.txt", "RESET\nRESET\n");
  output("INCLUDE PLAIN.TXT\nDEFINE :X\nRESET=5\nEM\n");
  EXPECT_EQ(output("MACRO :X\n"), "DEFINE :X\nRESET=5\nEM\n");
  EXPECT_EQ(output(":X\n"), "");
  EXPECT_EQ(output("MACRO\n"), ":X\n");
}

// A macro line may remove macros, the running one included: the macro goes
// on with its own lines (which moved down when an earlier macro went), and
// stops when it removed itself, running no line of another macro.
TEST(RunMacro, LinesThatRemoveMacrosKeepItOnItsOwnLines) {
  korvel_test::startSession();
  output("DEFINE :A\nREMOVE :A\nR0=1\nEM\nDEFINE :B\nR2=3\nR3=4\nEM\n");
  EXPECT_EQ(output(":A\nREGS\n"), "BANK 00   R0= 00H R1= 00H R2= 00H R3= 00H R4= 00H R5= 00H R6= 00H R7= 00H\n");
  output("DEFINE :C\nREMOVE :B\nR4=4\nXX\nR5=5\nEM\n");
  EXPECT_EQ(output(":C\nR7=7\nREGS\n"),
            "ERROR 80: Syntax error\nXX\nERR> R7=7\n"
            "BANK 00   R0= 00H R1= 00H R2= 00H R3= 00H R4= 04H R5= 00H R6= 00H R7= 00H\n");
  EXPECT_EQ(output("MACRO ALL\n"), "DEFINE :C\nREMOVE :B\nR4=4\nR7=7\nR5=5\nEM\n");
}

}  // namespace
