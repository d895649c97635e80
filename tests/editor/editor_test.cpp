// The prompt's line editor on the virtual screen and keyboard: keys in the PC
// form go in, the line, the history and the screen grid come out.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "console/editor.h"
#include "console/output.h"
#include "console/session.h"
#include "console/state.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "support/session.h"
#include "target/target.h"

namespace {

// Keys that are no characters arrive as a zero byte followed by the scan code. The zero is built
// by count, since a literal "\0" would convert to an empty string.
std::string scan(int code) { return std::string(1, '\0') + static_cast<char>(code); }
const std::string kUp = scan(platform::kScanUp), kDown = scan(platform::kScanDown);
const std::string kLeft = scan(platform::kScanLeft), kRight = scan(platform::kScanRight);
const std::string kEnd = scan(platform::kScanEnd), kIns = scan(platform::kScanIns);
const std::string kDel = scan(platform::kScanDel);
// The cursor keys are two characters long, so the string constructor that repeats a single
// character cannot serve for them.
std::string repeat(const std::string& key, int times) {
  std::string keys;
  for (int i = 0; i < times; ++i) keys += key;
  return keys;
}
// Counts from 1 and relies on the function keys having consecutive scan codes: functionKey(6) is
// the code of F1 plus 5.
std::string functionKey(int n) { return scan(platform::kScanF1 + n - 1); }
const std::string kEnter = "\r", kEsc = "\x1b", kBackspace = "\b";

// Drives the editor through the global key queue and reads the result back from the global screen.
// History and cursor carry over from one edit call to the next within a test, and several tests
// depend on that.
class Editor : public ::testing::Test {
 protected:
  void SetUp() override {
    korvel_test::startSession();
    // The editor under test works on single keys, so the virtual line input is switched off after
    // the session has started.
    platform::setVirtualLineInput(false);
    // The prompt is six characters long, which puts the first typed character in column 7. The
    // column numbers in the tests follow from this.
    prompt = "demo> ";
  }
  // One call of the editor over the keys.
  std::string edit(const std::string& keys) {
    platform::pushKeys(keys);
    std::string line;
    // Returns at Enter, at a hot key, or when the queued keys run out. Keys without a final Enter
    // therefore leave the row on the screen as it was being edited.
    readCommandLine(line);
    return line;
  }
  // The main loop over the keys, until they are used up; returns the log.
  std::string session(const std::string& keys) {
    std::string logName = korvel_test::workDirectory() + "/editor.log";
    openLog(logName);
    platform::pushKeys(keys);
    runMainLoop();
    // The log is closed before it is read, so that the file is complete.
    closeLog();
    return korvel_test::readFile(logName);
  }
  static int cursorColumn() { return platform::screenColumn(); }
  static int cursorRow() { return platform::screenRow(); }
  // Takes columns and rows that count from 1, as the cursor does, while the cells count from 0.
  static uint8_t attributeAt(int column, int row) { return platform::screen.cells[row - 1][column - 1].attribute; }
  static uint8_t attributeOf(int entry) {
    // Background in the upper four bits, foreground in the lower four: background 4 and foreground
    // 13 give 4D in hex.
    return static_cast<uint8_t>(colourTable[entry].background << 4 | colourTable[entry].foreground);
  }
};

struct EditCase {
  // Becomes part of the test's name, so it has to be made of letters and digits and be unique
  // within its group.
  const char* name;
  std::string keys;
  std::string line;
};

// Makes googletest print the case by its name instead of the raw key bytes.
void PrintTo(const EditCase& test, std::ostream* out) { *out << test.name; }

class EditKeys : public Editor, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditKeys, GiveTheLine) {
  // Enter is added here, so the cases leave it out. On a line of 122 characters, two Lefts put the
  // cursor on character 121; Ins opens a blank there and pushes the last character out, which
  // leaves 120 letters, the blank and one letter. Where a case types Esc between words, only the
  // text after the last Esc reaches the comparison.
  EXPECT_EQ(edit(GetParam().keys + kEnter), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Editing, EditKeys,
    ::testing::Values(
        EditCase{"UpperCase", "ibyte 30=1", "IBYTE 30=1"},
        EditCase{"OvertypeInTheMiddle", "abc" + kLeft + kLeft + "x", "AXC"},
        EditCase{"InsOpensABlank", "abc" + kLeft + kLeft + kIns, "A BC"},
        EditCase{"InsThenType", "abc" + kLeft + kLeft + kIns + "x", "AXBC"},
        EditCase{"InsAtTheEndDoesNothing", "abc" + kIns, "ABC"},
        EditCase{"BackspaceAtColumn7DoesNothing", kBackspace + "ab" + kLeft + kLeft + kBackspace, "AB"},
        EditCase{"BackspaceDeletesLeftOfCursor", "abc" + kLeft + kBackspace, "AC"},
        EditCase{"BackspaceAtTheEnd", "abc" + kBackspace + kBackspace, "A"},
        EditCase{"DelDeletesUnderCursor", "abc" + kLeft + kLeft + kDel, "AC"},
        EditCase{"DelAtTheEndDoesNothing", "abc" + kDel, "ABC"},
        EditCase{"EscClearsTheText", "abc" + kLeft + kEsc + "d", "D"},
        EditCase{"EndGoesBehindTheText", "abc" + kLeft + kLeft + kEnd + "d", "ABCD"},
        EditCase{"LeftStopsAtColumn7", "a" + kLeft + kLeft + kLeft + "b", "B"},
        EditCase{"RightStopsBehindTheText", "ab" + kRight + kRight + "c", "ABC"},
        EditCase{"RightMovesOverText", "abc" + kLeft + kLeft + kLeft + kRight + "x", "AXC"},
        EditCase{"ControlCharactersAreIgnored", "a\tb\x01\x7f" + scan(71) + "c", "ABC"},
        EditCase{"FullLineIgnoresMore", std::string(130, 'a'), std::string(122, 'A')},
        EditCase{"FullLineOvertypesButDoesNotGrow", std::string(125, 'a') + kLeft + "bc",
                 std::string(121, 'A') + "B"},
        EditCase{"InsOnAFullLineCutsIt", std::string(122, 'a') + scan(71) + kLeft + kLeft + kIns,
                 std::string(120, 'A') + " A"}),
    [](const auto& test) { return std::string(test.param.name); });

// Completion happens when a blank is typed; the text is what the line holds
// right after that blank.
INSTANTIATE_TEST_SUITE_P(
    Completion, EditKeys,
    ::testing::Values(EditCase{"TwoLettersForOneName", "st ", "STEP "},
                      EditCase{"TwoLettersAreNotEnoughForSeveralNames", "ma ", "MA "},
                      EditCase{"MapIsTooShortForThreeLetters", "mac ", "MAC "},
                      EditCase{"DefineWaitsForTheName", "de ", "DEFINE :"},
                      EditCase{"ExtraLettersAreReplaced", "ddx ", "DDUMP "},
                      EditCase{"ArgumentBeforeTheBlankIsLost", "dd1" + kLeft + kIns + kEnd + " ", "DDUMP "},
                      EditCase{"BlankAtPosition7StopsIt", "dd100" + repeat(kLeft, 3) + kIns + kEnd + " ", "DD 100 "},
                      EditCase{"FullWordStays", "cdump ", "CDUMP "},
                      EditCase{"ShorterNameOfAGroup", "brbx ", "BRB "},
                      EditCase{"RegsGroup", "rem " + kEsc + "res " + kEsc + "reg ", "REGS "},
                      EditCase{"SecondNameOfAGroup", "chd ", "CHDIR "},
                      EditCase{"AsmOpensTheInteractiveForm", "asm ", "ASM ORG "},
                      EditCase{"OneLetterIsTooShort", "i ", "I "},
                      EditCase{"UnknownStays", "zz ", "ZZ "},
                      EditCase{"TypingGoesOnAfterCompletion", "ib 30", "IBYTE 30"},
                      EditCase{"OvertypedLastCharacter", "ddx" + kLeft + " ", "DDUMP "},
                      EditCase{"BlankInsideDoesNotComplete", "ddxy" + kLeft + kLeft + " ", "DD Y"},
                      EditCase{"LaterBlanksDoNotComplete", "ibyte 30 ", "IBYTE 30 "},
                      EditCase{"FillKeepsTwoLetters", "fi ", "FILL "},
                      EditCase{"FillByDefaultInItsGroup", "fix ", "FILL "},
                      EditCase{"FinishByItsThirdLetter", "fin ", "FINISH "},
                      EditCase{"NextAndUntil", "ne " + kEsc + "un ", "UNTIL "},
                      EditCase{"IncludeKeepsTwoLetters", "in ", "INCLUDE "},
                      EditCase{"InitByItsThirdLetter", "ini ", "INIT "}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(Editor, PromptAndTextInTheirColours) {
  colourTable[kPromptColour] = {10, 0};
  colourTable[kTypedColour] = {13, 4};
  platform::pushKeys("ab");
  std::string line;
  readCommandLine(line);  // the input ends before Enter: the row stays as typed
  EXPECT_EQ(platform::screenRowText(1), "demo> AB");
  EXPECT_EQ(attributeAt(1, 1), attributeOf(kPromptColour));
  // Column 6 is the blank that ends the prompt, and it still has the prompt's colour.
  EXPECT_EQ(attributeAt(6, 1), attributeOf(kPromptColour));
  EXPECT_EQ(attributeAt(7, 1), attributeOf(kTypedColour));
  EXPECT_EQ(attributeAt(8, 1), attributeOf(kTypedColour));
  EXPECT_EQ(cursorColumn(), 9);
}

TEST_F(Editor, CursorFollowsTheColumn) {
  platform::pushKeys("abc" + kLeft + kLeft);
  std::string line;
  readCommandLine(line);
  // Three characters leave the cursor in column 10, and two Lefts bring it to 8.
  EXPECT_EQ(cursorColumn(), 8);
  EXPECT_EQ(cursorRow(), 1);
}

TEST_F(Editor, EnterEndsTheScreenLine) {
  edit("abc" + kLeft + kEnter);
  EXPECT_EQ(platform::screenRowText(1), "demo> ABC");
  EXPECT_EQ(cursorColumn(), 1);
  EXPECT_EQ(cursorRow(), 2);
}

TEST_F(Editor, CompletionRedrawsTheRow) {
  // The blank turns DE into DEFINE with its colon, and the T is then typed behind the completed
  // text.
  edit("de t" + kEnter);
  EXPECT_EQ(platform::screenRowText(1), "demo> DEFINE :T");
}

TEST_F(Editor, LongLineContinuesOnTheNextRow) {
  std::string text(100, 'a');
  platform::pushKeys(text);
  std::string line;
  readCommandLine(line);
  // The prompt takes 6 of the 80 columns and leaves 74 for the text. The other 26 of the 100
  // characters go to the next row, with the cursor behind them in column 27.
  EXPECT_EQ(platform::screenRowText(1), "demo> " + std::string(74, 'A'));
  EXPECT_EQ(platform::screenRowText(2), std::string(26, 'A'));
  EXPECT_EQ(cursorColumn(), 27);
  EXPECT_EQ(cursorRow(), 2);
}

TEST_F(Editor, FullLineEndsAtColumn48OfTheNextRow) {
  platform::pushKeys(std::string(122, 'x'));
  std::string line;
  readCommandLine(line);
  // The longest line fills 6 + 122 = 128 columns, which is one row of 80 and 48 more.
  EXPECT_EQ(platform::screenRowText(2), std::string(48, 'X'));
  EXPECT_EQ(cursorColumn(), 49);
  EXPECT_EQ(cursorRow(), 2);
}

TEST_F(Editor, ShorterTextLeavesNothingOnTheNextRow) {
  // Backspace, ESC and a recalled short line all take the long line's tail away.
  for (const std::string& shorten : {std::string(30, '\b'), kEsc, kUp}) {
    // A new session for each way of shortening, so that the row left by the last one does not
    // count.
    SetUp();
    // Plants a line for the Up case: the first Up shows the entry at the index.
    history.entries[1] = "GO";
    history.index = 1;
    platform::pushKeys(std::string(100, 'a') + shorten);
    std::string line;
    readCommandLine(line);
    EXPECT_EQ(platform::screenRowText(2), "") << line;
  }
}

TEST_F(Editor, EnterInsideALongLineEndsBelowIt) {
  // After 40 Lefts the cursor is behind 60 of the 100 characters, in column 67 of the first row.
  // Enter has to pass the second row of text as well, hence row 3.
  edit(std::string(100, 'a') + repeat(kLeft, 40) + kEnter);
  // The cursor stood on the first row; output must not start on the second.
  EXPECT_EQ(platform::screenRowText(2), std::string(26, 'A'));
  EXPECT_EQ(cursorRow(), 3);
  EXPECT_EQ(cursorColumn(), 1);
}

TEST_F(Editor, PromptOnTheLastRowScrollsFirst) {
  platform::screenGotoXY(1, 25);
  platform::screenWrite("old");
  platform::screenNewLine();  // the screen scrolls: "old" is on row 24, the cursor on 25
  platform::pushKeys(std::string(100, 'a'));
  std::string line;
  // The long line needs a second row and scrolls the screen once more, which moves the old text
  // from row 24 to 23 and the prompt to 24.
  readCommandLine(line);
  EXPECT_EQ(platform::screenRowText(23), "old");
  EXPECT_EQ(platform::screenRowText(24), "demo> " + std::string(74, 'A'));
  EXPECT_EQ(platform::screenRowText(25), std::string(26, 'A'));
}

TEST_F(Editor, EmptyTextRedrawBlanksTheRow) {
  platform::screenWrite("leftover text on the prompt row");
  platform::screenGotoXY(1, 1);
  std::string line;
  readCommandLine(line);  // no keys: only the start of the call
  // The row text comes without trailing blanks, so the prompt's own blank is missing here; the
  // cursor in column 7 shows that it was written.
  EXPECT_EQ(platform::screenRowText(1), "demo>");
  EXPECT_EQ(cursorColumn(), 7);
}

TEST_F(Editor, NothingIsDrawnWhileScreenOutputIsOff) {
  screenOutput = false;
  // Editing goes on as usual with the output off; only the screen must stay untouched.
  EXPECT_EQ(edit("abc" + kBackspace + kEnter), "AB");
  screenOutput = true;
  EXPECT_EQ(platform::screenRowText(1), "");
}

// The history ring.

TEST_F(Editor, UpUpEnterRepeatsTheLineBeforeTheLast) {
  edit("first" + kEnter);
  edit("second" + kEnter);
  EXPECT_EQ(edit(kUp + kUp + kEnter), "FIRST");
  EXPECT_EQ(history.entries[history.index], "FIRST");
  // A recalled line is stored again like a typed one: FIRST and SECOND are entries 1 and 2, and
  // the repeat becomes entry 3.
  EXPECT_EQ(history.index, 3);
  EXPECT_EQ(edit(kUp + kEnter), "FIRST");
  EXPECT_EQ(edit(kUp + kUp + kEnter), "FIRST");  // the repeat pushed SECOND back
}

TEST_F(Editor, EmptyAndOneBlankLinesAreNotStored) {
  edit("go" + kEnter);
  edit(kEnter);
  edit(" " + kEnter);
  // Neither the empty line nor the single blank moved the index, so Up still finds GO.
  EXPECT_EQ(history.index, 1);
  EXPECT_EQ(edit(kUp + kEnter), "GO");
  edit("  " + kEnter);  // two blanks are kept
  EXPECT_EQ(history.entries[history.index], "  ");
}

TEST_F(Editor, DownFirstShowsTheOldest) {
  for (const char* line : {"L1\r", "L2\r", "L3\r"}) edit(line);
  EXPECT_EQ(edit(kDown + kEnter), "");  // entry 4: the ring is not full yet
  EXPECT_EQ(history.index, 3);
  for (const char* line : {"L4\r", "L5\r", "L6\r", "L7\r"}) edit(line);
  // Entries 0..5 now hold L6, L7, L2, L3, L4, L5; the index is 1.
  EXPECT_EQ(edit(kDown + kEnter), "L2");
  // The call before stored L2 again as entry 2. Two Downs from there reach entry 4, which is L4,
  // and Enter stores that as entry 3.
  EXPECT_EQ(edit(kDown + kDown + kEnter), "L4");
  // The first Up shows the newest line, entry 3, the second shows entry 2, and Down returns to
  // entry 3.
  EXPECT_EQ(edit(kUp + kUp + kDown + kEnter), "L4");
}

TEST_F(Editor, UpWrapsRoundTheRing) {
  // The first line goes to entry 1, so the sixth wraps round to entry 0.
  for (int i = 1; i <= 6; ++i) edit("L" + std::to_string(i) + kEnter);
  EXPECT_EQ(edit(repeat(kUp, 7) + kEnter), "L6");  // seven Ups: round the six entries once
  // After a recall the cursor stands behind the text, so the x is added at the end and overtypes
  // nothing.
  EXPECT_EQ(edit(kUp + "x" + kEnter), "L6X");
}

TEST_F(Editor, RecalledLineCanBeEdited) {
  edit("ibyte 30" + kEnter);
  EXPECT_EQ(edit(kUp + kBackspace + "1" + kEnter), "IBYTE 31");
  EXPECT_EQ(platform::screenRowText(2), "demo> IBYTE 31");
}

TEST_F(Editor, ResEmptiesTheHistory) {
  edit("go" + kEnter);
  clearHistory();
  EXPECT_EQ(history.index, 0);
  // The entries must be emptied and not just the index reset, or Up would bring GO back.
  EXPECT_EQ(edit(kUp + kEnter), "");
}

// Hot keys, through the main loop so that the line is executed.

struct HotKeyCase {
  int key;
  // What the row shows and what the editor returns differ for F6: the screen keeps PC, while the
  // line holds the value of the program counter in its place.
  const char* shown;
  std::string line;
};

void PrintTo(const HotKeyCase& test, std::ostream* out) { *out << "F" << test.key; }

class HotKeys : public Editor, public ::testing::WithParamInterface<HotKeyCase> {};

TEST_P(HotKeys, ShowTheirTextAndEnterTheLine) {
  target.pc = 0x0123;
  // The typed abc must vanish, and no Enter follows: the function key itself ends the line. It is
  // also stored in the history in its final form.
  EXPECT_EQ(edit("abc" + functionKey(GetParam().key)), GetParam().line);
  EXPECT_EQ(platform::screenRowText(1), std::string("demo> ") + GetParam().shown);
  EXPECT_EQ(history.entries[history.index], GetParam().line);
  EXPECT_EQ(cursorRow(), 2);
}

INSTANTIATE_TEST_SUITE_P(Editing, HotKeys,
                         ::testing::Values(HotKeyCase{1, "HELP", "HELP"}, HotKeyCase{2, "STEP", "STEP"},
                                           HotKeyCase{3, "GO", "GO"}, HotKeyCase{4, "BREAK", "BREAK"},
                                           HotKeyCase{5, "VIEW 0 TO 5", "VIEW 0 TO 5"},
                                           HotKeyCase{6, "DASM PC LEN 6", "DASM 0123 LEN 6"},
                                           HotKeyCase{7, "REGS +", "REGS +"}, HotKeyCase{8, "IBYTE", "IBYTE"},
                                           HotKeyCase{9, "TIME", "TIME"}, HotKeyCase{10, "EXIT", "EXIT"}));

TEST_F(Editor, F6RunsDasmAtTheProgramCounter) {
  target.pc = 0x0123;
  std::string log = session(functionKey(6));
  // Only the first line of the log is compared, because the listing that the command prints comes
  // after it.
  EXPECT_EQ(log.substr(0, log.find('\n')), "demo> DASM 0123 LEN 6");
}

TEST_F(Editor, HotKeyAfterTypedTextDiscardsIt) {
  std::string log = session("ibyte 30" + functionKey(3));
  EXPECT_EQ(log.substr(0, log.find('\n')), "demo> GO");
}

TEST_F(Editor, F10LeavesTheMainLoop) {
  std::string log = session(functionKey(10) + "ibyte 30" + kEnter);
  // The whole log is compared: the keys behind F10 are still queued, and none of them may be
  // executed.
  EXPECT_EQ(log, "demo> EXIT\n");
}

TEST_F(Editor, TypedLinesAreUpperCasedBeforeTheExitTest) {
  // The loop must end at the first line although it was typed in mixed case; GO would show in the
  // log otherwise.
  std::string log = session("Exit" + kEnter + "go" + kEnter);
  EXPECT_EQ(log, "demo> EXIT\n");
}

TEST_F(Editor, LineIsExecutedAndLogged) {
  std::string log = session("zz" + kEnter);
  EXPECT_EQ(log.substr(0, log.find('\n')), "demo> ZZ");
  EXPECT_EQ(platform::screenRowText(1), "demo> ZZ");
  EXPECT_EQ(platform::screenRowText(2), "ERROR 80: Syntax error");
}

// Long runs of random keys, from random rows: the line stays within its
// limit and upper case, and the editor stays on the screen.
TEST_F(Editor, RandomKeysKeepTheLineInBounds) {
  // A fixed seed gives the same keys on every run with the same standard library, so a failure can
  // be repeated.
  std::mt19937 random(7);
  const int kScans[] = {platform::kScanUp,  platform::kScanDown, platform::kScanLeft, platform::kScanRight,
                        platform::kScanEnd, platform::kScanIns,  platform::kScanDel,  71, 0};
  for (int line = 0; line < 300; ++line) {
    // 130 characters are more than the limit of 122, so every seventh run begins with a full line.
    std::string keys(line % 7 == 0 ? 130 : 0, 'x');  // some runs start on a full line
    int count = std::uniform_int_distribution<int>(0, 400)(random);
    for (int i = 0; i < count; ++i) {
      // Six in ten keys are printable, blanks included, so completion takes part. Kind 7 is Esc
      // only when i is a multiple of 50 and otherwise falls through to the scan codes, which keeps
      // the line from being cleared too often to grow long.
      int kind = std::uniform_int_distribution<int>(0, 9)(random);
      if (kind < 6) keys += static_cast<char>(std::uniform_int_distribution<int>(' ', 'z')(random));
      else if (kind == 6) keys += kBackspace;
      else if (kind == 7 && i % 50 == 0) keys += kEsc;
      else keys += scan(kScans[std::uniform_int_distribution<int>(0, 8)(random)]);
    }
    // No key above ends the line, so this last one does and the editor uses up the whole string.
    // Every tenth run ends with a hot key, F6 and F1 in turn.
    keys += line % 10 == 0 ? functionKey(line % 20 == 0 ? 6 : 1) : kEnter;
    // Starting rows near the bottom make long lines scroll the screen.
    platform::screenGotoXY(1, std::uniform_int_distribution<int>(1, 25)(random));
    std::string text = edit(keys);
    ASSERT_LE(text.size(), kLineLimit);
    ASSERT_EQ(text.find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << text;
    // The history is kept across the runs, so Up recalls lines from earlier ones, and a stored
    // entry has to keep the same limit.
    ASSERT_LE(history.entries[history.index].size(), kLineLimit);
    ASSERT_TRUE(cursorRow() >= 1 && cursorRow() <= 25);
  }
}

}  // namespace
