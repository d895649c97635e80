// Sessions for the pod commands on the virtual screen and keyboard: one
// command run onto a clear grid with its keys queued, the grid read back as
// UTF-8 text and colour roles, and the log of a run.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "console/dispatch.h"
#include "console/output.h"
#include "console/state.h"
#include "platform/charset.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "support/session.h"

namespace pod_test {

// The extended key of a scan code, as the keyboard delivers it.
inline std::string key(int scanCode) { return std::string{'\0', static_cast<char>(scanCode)}; }
inline const std::string kUp = key(72), kDown = key(80), kLeft = key(75), kRight = key(77);
inline const std::string kEnter = "\r", kEscape = "\x1b";

inline std::string repeat(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

// Colour-table entries as cell attributes (blue background): a accent,
// s second accent, l label, i the accent inverted, n normal text.
inline char roleOf(uint8_t attribute) {
  switch (attribute) {
    case 0x13: return 'a';
    case 0x1E: return 's';
    case 0x1B: return 'l';
    case 0x31: return 'i';
    case 0x17: return 'n';
    default: return '?';
  }
}

class PodSession : public ::testing::Test {
 protected:
  void SetUp() override { korvel_test::startSession(); }

  // Runs one command line on a clear screen with the keys queued; the
  // drawing stays on the grid.
  static void onScreen(const std::string& line, const std::string& keys = "") {
    platform::screenClear();
    platform::plainViewTake();
    platform::clearKeys();
    platform::pushKeys(keys);
    commandLine = line;
    commandFailed = true;
    dispatchCommand();
  }
  static std::string row(int r) { return platform::cp437TextToUtf8(platform::screenRowText(r)); }
  static std::string text(int column, int r, size_t length) {
    return row(r).size() < static_cast<size_t>(column) ? "" : utf8Cut(row(r), column - 1, length);
  }
  static char roleAt(int column, int r) { return roleOf(platform::screen.cells[r - 1][column - 1].attribute); }
  // The roles of length cells from a column.
  static std::string roles(int column, int r, int length) {
    std::string all;
    for (int c = column; c < column + length; ++c) all += roleAt(c, r);
    return all;
  }
  // The log file written while the command lines run.
  static std::string logOf(const std::string& lines) {
    std::string path = korvel_test::workDirectory() + "/POD.LOG";
    openLog(path);
    korvel_test::run(lines);
    closeLog();
    return korvel_test::readFile(path);
  }

 private:
  // Cuts a UTF-8 text by characters, not bytes.
  static std::string utf8Cut(const std::string& all, size_t from, size_t length) {
    std::string cut;
    size_t index = 0;
    for (size_t i = 0; i < all.size();) {
      size_t width = 1;
      auto byte = static_cast<unsigned char>(all[i]);
      if (byte >= 0xF0) width = 4;
      else if (byte >= 0xE0) width = 3;
      else if (byte >= 0xC0) width = 2;
      if (index >= from && index < from + length) cut += all.substr(i, width);
      ++index;
      i += width;
    }
    return cut;
  }
};

}  // namespace pod_test
