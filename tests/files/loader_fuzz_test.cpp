// Thousands of damaged object files: whatever the damage, LOAD and XLOAD
// end with their own line and, at most, the errors of broken files.
#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "files/object_records.h"
#include "support/session.h"

namespace {

using files_test::content;
using files_test::moduleEnd;
using files_test::moduleHeader;
using files_test::named;
using files_test::record;

// Builds a well-formed module whose three content records hold 100, 101 and 99 random bytes. The
// second starts at FFC0h and so runs over the end of memory, up to 0024h.
std::string seedFile(std::mt19937& random) {
  std::string bytes(300, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  // The length is passed because the text holds zero bytes, at the first of which a plain literal
  // would end.
  std::string lineNumbers = std::string("\x03\x00\x10\x00\x01\x00", 6);
  return moduleHeader("FUZZ") + record(0x10, std::string(1, '\0') + named("FUZZ")) +
         record(0x12, lineNumbers) + record(0x16, std::string("\x00\x40\x10\x00\x00", 5) + named("MAIN")) +
         content(0x0000, bytes.substr(0, 100)) + content(0xFFC0, bytes.substr(100, 101)) +
         record(0x18, named("X")) + content(0x1234, bytes.substr(201)) + moduleEnd("FUZZ");
}

// Works on its own copy and makes one to four random edits. All choices come from the caller's
// generator, so a given seed repeats the same damage.
std::string mutate(std::string file, std::mt19937& random) {
  // Gives a position below n, and 0 for an empty file, where the remainder would otherwise divide
  // by zero.
  auto pick = [&](size_t n) { return n == 0 ? size_t(0) : static_cast<size_t>(random() % n); };
  int edits = 1 + static_cast<int>(random() % 4);
  for (int i = 0; i < edits; ++i) {
    switch (random() % 6) {
      case 0: if (!file.empty()) file[pick(file.size())] = static_cast<char>(random()); break;
      // The new size runs from 0 to the old size, so later edits must cope with an empty file.
      case 1: file.resize(pick(file.size() + 1)); break;
      case 2: file.insert(pick(file.size() + 1), 1, static_cast<char>(random())); break;
      case 3: if (!file.empty()) file.erase(pick(file.size()), 1 + pick(8)); break;
      case 4: {
        // A length field of an extreme value.
        static const uint16_t lengths[] = {0, 1, 2, 3, 4, 0xFFFF, 0xFFFE, 0x8000};
        // The position is taken as if a record began there, with its length in the next two bytes,
        // low byte first. It may well fall in the middle of a record instead.
        size_t at = pick(file.size());
        if (at + 2 < file.size()) {
          uint16_t length = lengths[random() % 8];
          file[at + 1] = static_cast<char>(length & 0xFF);
          file[at + 2] = static_cast<char>(length >> 8);
        }
        break;
      }
      default: file.append(file.substr(pick(file.size()))); break;  // oversized: records again
    }
  }
  return file;
}

bool onlyLoaderLines(const std::string& shown) {
  // The text up to the colon has 36 characters and three blanks follow it, so 39 blanks put a
  // later address right under the first one. An empty line matches nothing here and fails the
  // check.
  static const std::regex allowed(
      "Please, wait\\.\\.\\.   Load (code|data) segment:( +[0-9A-F]{4})?|ERROR 3[45]: File error| {39}[0-9A-F]{4}");
  std::istringstream lines(shown);
  std::string line;
  while (std::getline(lines, line))
    if (!std::regex_match(line, allowed)) return false;
  return true;
}

TEST(LoadFuzz, DamagedFilesGiveFileErrorsOnly) {
  korvel_test::startSession();
  // A fixed seed makes a failing round number enough to find the same file again.
  std::mt19937 random(8051);
  std::string seed = seedFile(random);
  // The longest content record there is, and a file several times the size
  // of memory.
  std::vector<std::string> seeds = {seed, content(0x0010, std::string(0xFFFB, '\x5A')) + moduleEnd("BIG")};
  // Each record takes 108 bytes, 101 of them content. The offset is the size so far cut to 16
  // bits, so it starts over several times.
  std::string huge;
  while (huge.size() < 300000) huge += content(static_cast<uint16_t>(huge.size()), std::string(101, '\x11'));
  seeds.push_back(huge);
  int truncated = 0, corrupt = 0, clean = 0;
  for (int round = 0; round < 3000; ++round) {
    // The first 20 rounds take the three seeds in turn, the first three of them undamaged. After
    // that only the small one is used, which keeps thousands of rounds quick.
    const std::string& base = seeds[round < 20 ? round % seeds.size() : 0];
    std::string file = round < static_cast<int>(seeds.size()) ? base : mutate(base, random);
    korvel_test::writeFile(korvel_test::workDirectory() + "/M.OBJ", file);
    std::string shown = korvel_test::output(round % 2 ? "XLOAD M.OBJ\n" : "LOAD M.OBJ\n");
    ASSERT_TRUE(onlyLoaderLines(shown)) << "round " << round << ":\n" << shown;
    // One file can show both errors and then counts in both totals; a round is clean only with
    // neither.
    bool ended = shown.find("ERROR 34") != std::string::npos;
    bool wrongSum = shown.find("ERROR 35") != std::string::npos;
    truncated += ended;
    corrupt += wrongSum;
    clean += !ended && !wrongSum;
  }
  // The damage must have reached every outcome for the run to mean much.
  EXPECT_GT(truncated, 100);
  EXPECT_GT(corrupt, 100);
  EXPECT_GT(clean, 10);
}

}  // namespace
