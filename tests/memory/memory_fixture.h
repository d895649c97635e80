// Sessions for the memory commands, on memories with a known content: code
// byte at a holds the low byte of a, external data memory is 00h.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>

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
};

inline std::string spaces(size_t n) { return std::string(n, ' '); }

inline std::string repeat(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}
