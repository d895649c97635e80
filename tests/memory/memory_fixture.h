// Sessions for the memory commands, on memories with a known content: code
// byte at a holds the low byte of a, external data memory is 00h.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console/execute.h"
#include "console/state.h"
#include "platform/screen.h"
#include "support/session.h"
#include "target/target.h"

class MemoryCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    korvel_test::startSession();
    for (int a = 0; a < 65536; ++a) target.codeMemory[a] = static_cast<uint8_t>(a);
    std::memset(target.dataMemory, 0, sizeof target.dataMemory);
  }
  static std::string out(const std::string& lines) { return korvel_test::output(lines); }
  // Runs one command line on a clear screen and leaves the screen for a look at
  // its colours.
  static void onClearScreen(const std::string& line) {
    platform::screenClear();
    platform::plainViewTake();
    commandLine = line;
    commandFailed = true;
    executeLine();
  }
  static uint8_t attributeAt(int column, int row) { return platform::screen.cells[row - 1][column - 1].attribute; }
};

constexpr uint8_t kLabelAttribute = 0x1B;   // light cyan on blue
constexpr uint8_t kNormalAttribute = 0x17;  // light grey on blue

inline std::string spaces(size_t n) { return std::string(n, ' '); }

inline std::string repeat(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}
