/*
 * Keeps the grid as the single state of the screen and, unless the back end is a terminal, turns
 * rows that leave it into lines of text. Writing fills cells at the cursor; a line feed on the
 * last row shifts the grid up, and a row about to be lost is emitted first, to standard output or
 * into a string that plainViewTake hands over. Two counters, the highest touched row and the
 * committed rows, tell which rows are still owed, so code that shifts or clears the grid must keep
 * them in step.
 */
#include "platform/screen.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/charset.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "platform/terminal.h"

namespace platform {

// Starts zeroed, with row and column outside their 1-based range: screenReset, screenClear or
// screenGotoXY must run before the first write, which indexes with row - 1 and column - 1.
ScreenGrid screen;

namespace {

// Plain view state: rows 1..highestTouchedRow hold text not yet emitted,
// except rows 1..committedRows, which went out early and stay out.
int highestTouchedRow = 0;
int committedRows = 0;
std::string virtualText;
uint64_t lastFlushMs = 0;
bool plainMuted = false;
bool readerGone = false;

// A write to a pipe whose reader has closed it fails with EPIPE (the
// signal that would end the program is ignored).
void noteOutputResult(bool written) {
  if (!written && errno == EPIPE) readerGone = true;
}

void flushStandardOutput() { noteOutputResult(fflush(stdout) == 0); }

uint8_t currentAttribute() {
  // Foreground 7 on background 1 gives 0x17.
  return static_cast<uint8_t>((screen.background & 0x0F) << 4 | (screen.foreground & 0x0F));
}

void touchRow(int row) {
  if (row > highestTouchedRow) highestTouchedRow = row;
}

void emitPlain(std::string_view line) {
  // Text dropped here is not kept for later: the callers move their counters on all the same.
  if (plainMuted) return;
  std::string text = cp437TextToUtf8(line);
  text += '\n';
  if (backend() == Backend::Batch) {
    noteOutputResult(fwrite(text.data(), 1, text.size(), stdout) == text.size());
  } else if (backend() == Backend::Virtual) {
    virtualText += text;
  }
}

bool plainView() { return backend() != Backend::Terminal; }

// Emits rows 1..count but the committed ones, leaving out blank rows at
// the end; nothing is committed afterwards.
void emitRows(int count) {
  while (count > committedRows && screenRowText(count).empty()) --count;
  // With count 5, two rows committed and row 5 blank, rows 3 and 4 go out; a blank row 3 above a
  // filled row 4 still gives an empty line.
  for (int row = committedRows + 1; row <= count; ++row) emitPlain(screenRowText(row));
  committedRows = 0;
}

void scrollUp() {
  if (plainView() && highestTouchedRow >= 1) {
    // A committed row 1 has already gone out, so it is only counted off. Both counters drop by one
    // because every row moves up by one.
    if (committedRows > 0)
      --committedRows;
    else
      emitPlain(screenRowText(1));
    --highestTouchedRow;
  }
  std::memmove(&screen.cells[0][0], &screen.cells[1][0],
               sizeof(ScreenCell) * kScreenColumns * (kScreenRows - 1));
  ScreenCell blank{' ', currentAttribute()};
  for (auto& cell : screen.cells[kScreenRows - 1]) cell = blank;
}

void lineFeed() {
  // Touching the row being left makes an empty line count as output, even though no cell was
  // written.
  touchRow(screen.row);
  if (screen.row >= kScreenRows) {
    scrollUp();
    screen.row = kScreenRows;
  } else {
    ++screen.row;
  }
}

}  // namespace

void screenWrite(std::string_view text) {
  uint8_t attribute = currentAttribute();
  for (unsigned char c : text) {
    if (screen.column > kScreenColumns) {
      screen.column = 1;
      lineFeed();
    }
    // Each byte becomes a cell, line feeds and other control codes included; only screenNewLine
    // breaks a line.
    screen.cells[screen.row - 1][screen.column - 1] = ScreenCell{c, attribute};
    touchRow(screen.row);
    ++screen.column;
  }
  // A full row leaves the cursor at the start of the next one, as on the PC.
  if (screen.column > kScreenColumns) {
    screen.column = 1;
    lineFeed();
  }
  screenMaybeFlush();
}

void screenNewLine() {
  screen.column = 1;
  lineFeed();
  screenMaybeFlush();
}

void screenSetColours(uint8_t foreground, uint8_t background) {
  screen.foreground = foreground & 0x0F;
  screen.background = background & 0x0F;
}

void screenGotoXY(int column, int row) {
  if (column < 1) column = 1;
  if (column > kScreenColumns) column = kScreenColumns;
  if (row < 1) row = 1;
  if (row > kScreenRows) row = kScreenRows;
  screen.column = column;
  screen.row = row;
}

int screenColumn() { return screen.column; }
int screenRow() { return screen.row; }

void screenClear() {
  // Must come before the blanking below, which destroys the text still owed.
  if (plainView()) emitRows(highestTouchedRow);
  highestTouchedRow = 0;
  ScreenCell blank{' ', currentAttribute()};
  for (auto& row : screen.cells)
    for (auto& cell : row) cell = blank;
  screen.column = 1;
  screen.row = 1;
}

void screenClearToEndOfLine() {
  ScreenCell blank{' ', currentAttribute()};
  for (int column = screen.column; column <= kScreenColumns; ++column)
    screen.cells[screen.row - 1][column - 1] = blank;
}

void screenReset() {
  screen.foreground = 7;
  screen.background = 0;
  ScreenCell blank{' ', 0x07};
  for (auto& row : screen.cells)
    for (auto& cell : row) cell = blank;
  screen.column = 1;
  screen.row = 1;
  // Rows not yet emitted are forgotten here, whereas screenClear emits them.
  highestTouchedRow = 0;
  committedRows = 0;
  virtualText.clear();
  plainMuted = false;
}

void screenFlush() {
  lastFlushMs = nowMs();
  switch (backend()) {
    case Backend::Terminal: terminalRedraw(); break;
    case Backend::Batch: flushStandardOutput(); break;
    case Backend::Virtual: break;
  }
}

void screenMaybeFlush() {
  if (backend() != Backend::Terminal) return;
  uint64_t now = nowMs();
  if (now - lastFlushMs >= 40) screenFlush();
}

std::string screenRowText(int row) {
  std::string text;
  if (row < 1 || row > kScreenRows) return text;
  for (const ScreenCell& cell : screen.cells[row - 1]) text += static_cast<char>(cell.character);
  size_t end = text.find_last_not_of(' ');
  // A row of spaces has no last non-blank, so it becomes an empty string, which emitRows relies
  // on.
  text.resize(end == std::string::npos ? 0 : end + 1);
  return text;
}

void plainViewEmitAll() {
  if (plainView()) emitRows(highestTouchedRow);
  highestTouchedRow = 0;
  if (backend() == Backend::Batch) flushStandardOutput();
}

void plainViewCommitAbove() {
  if (!plainView()) return;
  for (int row = committedRows + 1; row < screen.row; ++row) emitPlain(screenRowText(row));
  // The count never falls here: if the cursor has moved up, lowering it would emit rows twice.
  // With the cursor on row 6 and two rows committed, rows 3 to 5 go out and the count becomes 5.
  if (screen.row - 1 > committedRows) committedRows = screen.row - 1;
  if (backend() == Backend::Batch) flushStandardOutput();
}

void plainViewSetMuted(bool muted) { plainMuted = muted; }

std::string plainViewTake() {
  std::string text;
  text.swap(virtualText);
  return text;
}

bool plainViewReaderGone() { return readerGone; }

}  // namespace platform
