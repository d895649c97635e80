// The terminal back end: raw mode, the screen grid drawn with ANSI colours
// and UTF-8, keys decoded from escape sequences into the PC form.
#pragma once

namespace platform {

void terminalStart();
void terminalStop();
// Draws the cells of the grid that changed since the last redraw, and the cursor.
void terminalRedraw();
// A key (or a byte of a decoded key) is ready without waiting.
bool terminalKeyWaiting();
// Next key byte in the PC form, waiting for it; -1 when the terminal is gone.
int terminalReadKey();

}  // namespace platform
