// Random and overlong command lines through the whole main loop: every one
// must end in its handler's output or an error line, never a crash or an
// out-of-bounds access (this test earns its keep under the sanitizers).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "console/dispatch.h"
#include "console/execute.h"
#include "console/params.h"
#include "console/state.h"
#include "console/tokens.h"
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
  EXPECT_LE(valueList.size(), kLineLimit);
}

// Any byte at all, overlong, with the separators and number letters the
// lexical layer looks for made frequent.
std::string randomBytes(std::mt19937& random) {
  static const char kFrequent[] = " ,\t;='.:0123456789ABCDEFHTLOPR";
  std::string line;
  size_t length = random() % 300;
  for (size_t i = 0; i < length; ++i)
    line += random() % 2 ? kFrequent[random() % (sizeof kFrequent - 1)] : static_cast<char>(random() % 256);
  return line;
}

TEST(Robustness, SplitAndReadersTakeAnyBytes) {
  korvel_test::startSession();
  std::mt19937 random(1222);
  for (int round = 0; round < 5000; ++round) {
    std::string line = randomBytes(random);
    // Longer than any line the console builds: the split must hold anyway.
    commandLine = line;
    splitCommandLine();
    const CommandParameters& p = commandParameters;
    ASSERT_LE(p.valueCount, kMaxParameterValues) << line;
    ASSERT_TRUE(p.registerDigit <= 9 || p.registerDigit == 255) << line;
    findCommandRow(line);
    splitLocation(removeBlanks(line));
    for (size_t position = 0; position < line.size();) {
      size_t before = position;
      std::string token = nextToken(line, position);
      ASSERT_GT(position, before) << line;
      isNumber(token);
      numberValue(token);
      uint8_t high = 0, low = 0;
      parseNumberBytes(token, high, low);
      parseMapNumber(token);
    }
    commandLine = line;
    cutToLine(commandLine);
    normaliseLine(commandLine);
    expandAliases();
    ASSERT_LE(commandLine.size(), kLineLimit) << line;
  }
  korvel_test::run("");
}

// The same bytes as command lines through the main loop, dispatcher and
// handlers included.
TEST(Robustness, AnyBytesAsCommandLines) {
  korvel_test::startSession();
  std::mt19937 random(2212);
  std::string script;
  int lines = 0;
  while (lines < 2000) {
    std::string line = randomBytes(random);
    line.erase(std::remove(line.begin(), line.end(), '\n'), line.end());
    std::string word = line;
    normaliseLine(word);
    if (word.empty() || runsWithoutEnd(word) || word.rfind("EXIT", 0) == 0) continue;
    script += line + "\n";
    ++lines;
  }
  std::string shown = korvel_test::run(script);
  size_t echoed = 0;
  for (size_t at = shown.find("demo>"); at != std::string::npos; at = shown.find("demo>", at + 1)) ++echoed;
  EXPECT_EQ(echoed, 2000u);
}

}  // namespace
