// Random and overlong command lines through the whole main loop: every one
// must end in its handler's output or an error line, never a crash or an
// out-of-bounds access (this test earns its keep under the sanitizers).
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "console/state.h"
#include "support/session.h"

namespace {

const char* const kPieces[] = {
    "R", "REGS", "RBANK", "PSW", "ACC", "B", "SP", "IE", "IP", "DPTR", "DPL", "PC", "T0", "TL1",
    "P1", "P3", "TIME", "IBYTE", "RES", "RESET", "BR", "BRV", "BRR", "BREAK", "TRACE", "ECHO",
    "VIEW", "CD", "DD", "PB", "XB", "FILL", "LIST", "INC", "CLS", "EM", "MEMORY", "HELP",
    "=", "==", ",", " ", "  ", "\t", ";", "'", "''", "'AB'", ":", ":X", ".", ".SYM", "TO", "T",
    "LEN", "LENGTH", "FROM", "FR", "PC", "0", "1", "7F", "80", "FF", "100", "FFFF", "10000",
    "65535T", "65536T", "12345678901234567890", "ZZ", "H", "T", "%1", "P1.0", "p3.7", "+", "SEC",
    "MS", "MKS", "OFF", "ON", "REMOVE", "EQUAL", "MORE", "LESS",
};

std::string randomLine(std::mt19937& random) {
  std::string line;
  int pieces = static_cast<int>(random() % 12);
  for (int i = 0; i < pieces; ++i) {
    if (random() % 8 == 0)
      line += static_cast<char>(32 + random() % 95);
    else
      line += kPieces[random() % std::size(kPieces)];
    if (random() % 3 == 0) line += ' ';
  }
  if (random() % 20 == 0) line += std::string(150 + random() % 100, 'A' + random() % 26);
  return line;
}

// Lines that run programs or open listings without end are left to their
// own tests: a random one could run for ever.
bool runsWithoutEnd(std::string line) {
  size_t start = line.find_first_not_of(' ');
  if (start == std::string::npos) return false;
  char first = static_cast<char>(std::toupper(static_cast<unsigned char>(line[start])));
  return first == 'G' || first == 'S' || first == 'D' || first == 'A' || first == 'F';
}

TEST(Robustness, RandomLinesNeverCrash) {
  korvel_test::startSession();
  std::mt19937 random(20261222);
  std::string script;
  int lines = 0;
  while (lines < 3000) {
    std::string line = randomLine(random);
    if (runsWithoutEnd(line) || line.rfind("EXIT", 0) == 0 || line.rfind("exit", 0) == 0) continue;
    script += line + "\n";
    ++lines;
  }
  std::string shown = korvel_test::run(script);
  size_t echoed = 0;
  for (size_t at = shown.find("demo>"); at != std::string::npos; at = shown.find("demo>", at + 1)) ++echoed;
  EXPECT_EQ(echoed, 3000u);
  EXPECT_LE(commandLine.size(), kLineLimit);
  EXPECT_LE(valueList.count, kLineLimit);
}

}  // namespace
