// The 80 x 25 text screen, kept as a grid of cells exactly like PC text
// memory. Every screen operation acts on the grid; the back end's view (the
// terminal, or the plain text of batch mode) follows it. Columns and rows are
// 1-based, as on the PC.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

struct ScreenCell {
  uint8_t character;  // PC character set
  uint8_t attribute;  // background in the high nibble, foreground in the low
};

struct ScreenGrid {
  ScreenCell cells[kScreenRows][kScreenColumns];
  int column;  // 1..80 (81 never stays: writing there wraps)
  int row;     // 1..25
  uint8_t foreground;
  uint8_t background;
};

extern ScreenGrid screen;

// Writes the characters at the cursor in the current colours; a text that
// runs past column 80 continues on the next row, and row 25 scrolls.
void screenWrite(std::string_view text);
// Carriage return and line feed: column 1 of the next row, scrolling at row 25.
void screenNewLine();
void screenSetColours(uint8_t foreground, uint8_t background);
void screenGotoXY(int column, int row);
int screenColumn();
int screenRow();
// Fills the grid with blanks in the current colours; cursor to 1,1.
void screenClear();
// Blanks from the cursor to column 80 of its row; the cursor stays.
void screenClearToEndOfLine();
// Resets the grid to a blank black screen with the cursor at 1,1.
void screenReset();

// Brings the view up to date: called before every wait and regularly while
// output runs. Cheap when nothing changed.
void screenFlush();
// Called by the output path: flushes the view when the last flush is some
// tens of milliseconds old.
void screenMaybeFlush();

// The text of one row (1-based) without trailing blanks, for tests.
std::string screenRowText(int row);

// Plain-text view of batch mode and of virtual sessions: every row that
// scrolls off the top, or is cleared, or is still on screen at the end, is
// emitted once as one line. Rows that held nothing since the last emission
// and that lie below the last written row are not emitted.
void plainViewEmitAll();
// Emits at once the rows above the cursor's row, which are complete, so that
// they reach the transcript even when the process is killed during a long
// run; they are not emitted again. Rows written over afterwards stay as they
// were emitted.
void plainViewCommitAbove();
// While muted, the plain view emits nothing (the title screen and the exit
// banner are not part of the transcript).
void plainViewSetMuted(bool muted);
// Virtual back end: the emitted text collected so far (and cleared by take).
std::string plainViewTake();
// Batch mode: the reader of standard output has gone (a closed pipe); no
// further output can reach anyone.
bool plainViewReaderGone();

}  // namespace platform
