// "Please wait..." for long writes: shown on the screen only (never logged)
// while the bytes go out, and taken away again once they are written, so
// the next prompt starts on a clean row.
#pragma once
#include <cstdint>

// Shows the notice when the write spans more than 129 bytes and leaves the
// cursor at column 1 of the notice's row. Returns that row, 0 when no
// notice was shown.
int showBusyNotice(uint16_t firstAddress, uint16_t endAddress);
// Blanks the notice unless later output has already taken its row.
void removeBusyNotice(int noticeRow);
