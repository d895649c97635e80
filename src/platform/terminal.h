// The terminal back end: raw mode, the screen grid drawn with ANSI colours
// and UTF-8, keys decoded from escape sequences into the PC form.
#pragma once
#include <string>
#include <string_view>

#include "platform/screen.h"

namespace platform {

// Raw mode, the alternate screen, and the handlers that restore the terminal
// on signals and abnormal ends.
void terminalStart();
// Restores the terminal; the rows above the cursor that hold text (the exit
// banner) are drawn once more on the normal screen, so they stay visible.
void terminalStop();
// Draws the cells of the grid that changed since the last redraw, and the cursor.
void terminalRedraw();
// A key (or a byte of a decoded key) is ready without waiting. Costs one
// poll() when nothing is pending.
bool terminalKeyWaiting();
// Next key byte in the PC form, waiting for it; -1 when the terminal is gone.
int terminalReadKey();

// One key taken from the head of the bytes a terminal sent.
struct DecodedKey {
  int consumed;  // bytes taken; 0 when the head may still grow into a longer sequence
  int count;     // PC key bytes produced: 0 (swallowed), 1, or 2 (0 and a scan code)
  int bytes[2];
};
// Decodes the first key of bytes. When complete is false, a head that may
// be the start of an escape sequence waits for more (consumed 0); when true
// (no more bytes came in time) it is decided now: a lone ESC is ESC.
DecodedKey decodeKey(std::string_view bytes, bool complete);

// What the terminal shows, so that a redraw sends only what changed.
struct TerminalPicture {
  ScreenCell cells[kScreenRows][kScreenColumns];
  int column;
  int row;
  bool valid;  // false: nothing on the terminal can be trusted, draw everything
  // Top rows of the grid left out on a terminal with fewer than 25 rows, so
  // that its rows show the part of the grid that holds the cursor; the rows
  // below the window are not drawn either.
  int hiddenRows = 0;
  int visibleRows = kScreenRows;
};
// Appends to frame what brings the terminal from picture to grid (cells,
// colours, cursor) and makes picture the grid. Appends nothing when the
// terminal already shows the grid.
void buildFrame(const ScreenGrid& grid, TerminalPicture& picture, std::string& frame);

}  // namespace platform
