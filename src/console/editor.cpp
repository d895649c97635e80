// The prompt's line editor. The text of the line starts at column 7, after
// the six characters of the prompt; a long line runs on into the next row,
// which is why the editor never starts on the last row of the screen. The
// screen is redrawn from column 1 after every change, which keeps the
// arithmetic of the cursor in one place.
#include "console/editor.h"

#include <string_view>

#include "console/commands.h"
#include "console/line_editor.h"
#include "console/output.h"
#include "console/state.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "target/target.h"

CommandHistory history;

void clearHistory() {
  for (std::string& entry : history.entries) entry.clear();
  history.index = 0;
}

namespace {

using CompletionFamily = std::array<const char*, kMaxCompletionNames>;

// The name of the family that completes typed; false when the family is not
// typed's (see completionName).
bool familyCompletes(const CompletionFamily& names, std::string_view typed, size_t minimumLength,
                     bool withDefine, bool& soleName, const char*& name) {
  std::string_view first = names[0] ? names[0] : "";
  if (first.empty() || (!withDefine && first == "DEFINE :")) return false;
  if (first.size() < minimumLength || first.substr(0, 2) != typed.substr(0, 2)) return false;
  soleName = !names[1];
  name = nullptr;
  if (soleName) {
    name = names[0];
    return true;
  }
  // Several names share the first two letters: the third one decides.
  for (const char* candidate : names)
    if (candidate && *candidate && std::string_view(candidate).substr(0, 3) == typed.substr(0, 3))
      name = candidate;
  // An empty last name: the first name leads when no name shares the third
  // letter, and the family completes as a sole name does (no blank of its
  // own in a MAC> line), as the first name did when it was alone.
  if (names.back() && !*names.back()) {
    if (!name) name = names[0];
    soleName = true;
  }
  return true;
}

}  // namespace

const char* completionName(std::string_view typed, size_t minimumLength, bool withDefine, bool& soleName) {
  const char* name = nullptr;
  for (const CommandRow& row : commandTable())
    if (familyCompletes(row.completion, typed, minimumLength, withDefine, soleName, name)) return name;
  for (const char* only : kCompletionOnlyNames)
    if (familyCompletes({only}, typed, minimumLength, withDefine, soleName, name)) return name;
  return nullptr;
}

namespace {

constexpr int kPromptWidth = 6;
constexpr int kFirstTextColumn = kPromptWidth + 1;
constexpr int kScanF6 = platform::kScanF1 + 5;
// The editor's row and the part of the next row that the longest line uses.
constexpr int kEditorColumns = kPromptWidth + static_cast<int>(kLineLimit);

// What one call of readCommandLine works on.
struct EditorState {
  LineEdit line;     // the text, in the line editor's record
  int column;       // on the logical line: 7 is the first character of the text
  int row;          // the screen row of the prompt
  int browseIndex;  // the history entry shown by Up and Down
  bool browsing;    // Up or Down has been used in this call
};
EditorState editor;

// Text position under the cursor, counted from 0.
size_t cursorIndex() { return static_cast<size_t>(editor.column - kFirstTextColumn); }

int endColumn() { return static_cast<int>(editor.line.text.size()) + kFirstTextColumn; }

void placeCursor() {
  if (editor.column <= platform::kScreenColumns)
    platform::screenGotoXY(editor.column, editor.row);
  else
    platform::screenGotoXY(editor.column - platform::kScreenColumns, editor.row + 1);
}

void redrawAndPlace() {
  redrawLine();
  placeCursor();
}

// Blanks the prompt, the text and the text's continuation on the next row,
// so that a shorter text leaves nothing of the longer one behind.
void blankEditorRows() {
  if (!screenOutput) return;
  platform::screenGotoXY(1, editor.row);
  setColour(kTypedColour);
  platform::screenWrite(std::string(kEditorColumns, ' '));
}

// Replaces a command word typed in short, followed by a blank, by its full
// name; true when the text changed. The name must be at least as long as
// what was typed, so a full word with its argument is left alone.
bool completeCommandWord(std::string& text) {
  size_t length = text.size();
  if (length < 3 || text.back() != ' ') return false;
  bool soleName = false;
  const char* name = completionName(text, length, true, soleName);
  if (!name) return false;
  text = name;
  // "DEFINE :" waits for the macro name right after the colon.
  if (!soleName || text.back() != ':') text += ' ';
  return true;
}

void typeCharacter(int key) {
  char c = static_cast<char>(key >= 'a' && key <= 'z' ? key - ('a' - 'A') : key);
  if (cursorIndex() < editor.line.text.size()) {
    editor.line.text[cursorIndex()] = c;
  } else if (!appendCharacter(editor.line, c)) {
    return;  // a full line takes no more characters
  }
  ++editor.column;
  // A blank from the seventh character on means arguments are being typed:
  // only a blank near the start of the line can end a command word.
  if (c == ' ' && editor.line.text.find(' ', 6) == std::string::npos) {
    size_t before = editor.line.text.size();
    if (completeCommandWord(editor.line.text)) {
      editor.column += static_cast<int>(editor.line.text.size()) - static_cast<int>(before);
      if (screenOutput) platform::screenClearToEndOfLine();
    }
  }
  redrawAndPlace();
}

void backspace() {
  if (editor.column == kFirstTextColumn) return;
  --editor.column;
  editor.line.text.erase(cursorIndex(), 1);
  blankEditorRows();
  redrawAndPlace();
}

void deleteAtCursor() {
  if (cursorIndex() >= editor.line.text.size()) return;
  editor.line.text.erase(cursorIndex(), 1);
  blankEditorRows();
  redrawAndPlace();
}

void insertBlank() {
  if (cursorIndex() >= editor.line.text.size()) return;
  editor.line.text.insert(cursorIndex(), 1, ' ');
  cutToLine(editor.line.text);
  blankEditorRows();
  redrawAndPlace();
}

void clearText() {
  editor.line.text.clear();
  editor.column = kFirstTextColumn;
  blankEditorRows();
  redrawAndPlace();
}

// Up goes one entry older, except that the first Up of a call shows the entry
// stored last; Down goes one entry newer, round the ring.
void recall(int step) {
  if (step > 0 || editor.browsing) editor.browseIndex = (editor.browseIndex + step + kHistorySize) % kHistorySize;
  editor.browsing = true;
  editor.line.text = history.entries[editor.browseIndex];
  editor.column = endColumn();
  blankEditorRows();
  redrawAndPlace();
}

// F1 to F10: the frequent commands, entered at once. The screen shows the
// text of the key; F6 shows "PC" where the line has the program counter.
void hotKey(int scanCode) {
  static const char* const kShown[] = {"HELP",          "STEP",   "GO",    "BREAK", "VIEW 0 TO 5",
                                         "DASM PC LEN 6", "REGS +", "IBYTE", "TIME",  "EXIT"};
  editor.line.text = kShown[scanCode - platform::kScanF1];
  editor.column = endColumn();
  blankEditorRows();
  redrawLine();
  if (scanCode == kScanF6) editor.line.text = "DASM " + hexWordText(target.pc) + " LEN 6";
}

// Handles one extended key; true when it ends the line.
bool extendedKey(int scanCode) {
  switch (scanCode) {
    case platform::kScanLeft:
      if (editor.column > kFirstTextColumn) --editor.column;
      placeCursor();
      return false;
    case platform::kScanRight:
      if (editor.column < endColumn()) ++editor.column;
      placeCursor();
      return false;
    case platform::kScanEnd:
      editor.column = endColumn();
      placeCursor();
      return false;
    case platform::kScanUp: recall(-1); return false;
    case platform::kScanDown: recall(+1); return false;
    case platform::kScanDel: deleteAtCursor(); return false;
    case platform::kScanIns: insertBlank(); return false;
    default: break;
  }
  if (scanCode >= platform::kScanF1 && scanCode <= platform::kScanF10) {
    hotKey(scanCode);
    return true;
  }
  return false;
}

void startEditing() {
  editor.line = LineEdit{{}, kLineLimit};
  editor.column = kFirstTextColumn;
  editor.browsing = false;
  editor.browseIndex = history.index;
  editor.row = platform::screenRow();
  if (editor.row == platform::kScreenRows) {
    // Scroll first, so that a long line has a row to run on into.
    if (screenOutput) platform::screenNewLine();
    editor.row = platform::kScreenRows - 1;
  }
  redrawAndPlace();
}

void storeInHistory(const std::string& line) {
  if (line.empty() || line == " ") return;
  history.index = (history.index + 1) % kHistorySize;
  history.entries[history.index] = line;
}

// The prompt's policy: Enter ends the line below its whole text, ESC
// clears it, Backspace deletes left of the cursor, the extended keys move,
// recall, delete and insert, and F1 to F10 end the line as their command;
// printable characters overtype or append.
KeyResult promptEnter(LineEdit&) {
  editor.column = endColumn();
  placeCursor();
  return KeyResult::Finish;
}
KeyResult promptEscape(LineEdit&) {
  clearText();
  return KeyResult::More;
}
KeyResult promptBackspace(LineEdit&) {
  backspace();
  return KeyResult::More;
}
KeyResult promptExtended(LineEdit&, int scanCode) { return extendedKey(scanCode) ? KeyResult::Finish : KeyResult::More; }
KeyResult promptCharacter(LineEdit&, int key) {
  if (key >= ' ' && key != 127) typeCharacter(key);
  return KeyResult::More;
}
constexpr LinePolicy kPromptPolicy{promptEnter, promptEscape, promptBackspace, promptExtended, promptCharacter};

}  // namespace

void redrawLine() {
  if (!screenOutput) return;
  platform::screenGotoXY(1, editor.row);
  setColour(kPromptColour);
  platform::screenWrite(prompt);
  setColour(kTypedColour);
  if (!editor.line.text.empty()) {
    platform::screenWrite(editor.line.text);
    return;
  }
  int column = platform::screenColumn(), row = platform::screenRow();
  platform::screenWrite(std::string(platform::kScreenColumns - kPromptWidth, ' '));
  platform::screenGotoXY(column, row);
}

void readCommandLine(std::string& line) {
  startEditing();
  editLine(editor.line, kPromptPolicy);
  line = editor.line.text;
  if (platform::inputEnded()) return;
  storeInHistory(line);
  if (screenOutput) platform::screenNewLine();
}
