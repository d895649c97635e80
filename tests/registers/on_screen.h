// Runs one command line straight onto the virtual screen and reads back the
// colours its cells got.
#pragma once
#include <string>

#include "console/dispatch.h"
#include "console/state.h"
#include "platform/screen.h"

namespace korvel_test {

// Runs one line on a clear screen and leaves its output on the grid.
inline void runOnScreen(const char* line) {
  platform::screenClear();
  commandLine = line;
  commandFailed = true;
  dispatchCommand();
}

// The colour of each of the first length cells of a row, by role: l label,
// n normal, h highlight, N and H the inverse of normal and highlight.
inline std::string roles(int row, int length) {
  std::string text;
  for (int column = 0; column < length; ++column) {
    switch (platform::screen.cells[row - 1][column].attribute) {
      case 0x1B: text += 'l'; break;
      case 0x17: text += 'n'; break;
      case 0x1F: text += 'h'; break;
      case 0x71: text += 'N'; break;
      case 0xF1: text += 'H'; break;
      default: text += '?';
    }
  }
  return text;
}

}  // namespace korvel_test
