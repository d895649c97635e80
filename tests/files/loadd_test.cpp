/*
 * Loads raw binary files into data memory with LOADD and checks all 64K addresses after each line.
 * A table gives the line, the file's size, the range that should be filled and the message. Every
 * case starts a new session and fills both memories with EEh, so a byte stored outside the range
 * shows up, in code memory too.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "support/session.h"
#include "target/target.h"

namespace {

using korvel_test::output;
using korvel_test::workDirectory;
using korvel_test::writeFile;

// Bytes 00h, 01h, ... 2FFh of a counting file, as bytes modulo 256 plus the
// position's high byte, so that equal low bytes are still told apart.
std::string countingFile(size_t size) {
  std::string bytes;
  for (size_t i = 0; i < size; ++i) bytes += static_cast<char>((i + (i >> 8)) & 0xFF);
  return bytes;
}

// Has to stay the same formula as in countingFile, or the comparison means nothing. Position 100h
// gives 01h, where position 0 gives 00h.
uint8_t countingByte(size_t i) { return static_cast<uint8_t>((i + (i >> 8)) & 0xFF); }

struct RawLoad {
  const char* line;
  size_t fileSize;
  int first;     // first address filled
  int count;     // number of bytes filled (0: none)
  const char* shown;
};

TEST(Loadd, FillsTheRangeOrUpToTheFilesEnd) {
  // Numbers on the lines are hex and TO includes its end: 1080 TO 10FF is 80h bytes. Without an
  // end, loading stops at FFFFh, so FFF0 takes 10h bytes and does not wrap, while an explicit
  // length past FFFFh is refused.
  const RawLoad cases[] = {
      {"LOADD DATA.BIN 1080 LEN 100", 0x300, 0x1080, 0x100, ""},
      {"LOADD DATA.BIN 1080 TO 10FF", 0x300, 0x1080, 0x80, ""},
      {"LOADD DATA.BIN 1080 TO 1000", 0x300, 0x1080, 0, ""},
      {"LOADD DATA.BIN 1080 LEN 0", 0x300, 0x1080, 0, ""},
      {"LOADD DATA.BIN 2000", 10, 0x2000, 10, ""},
      {"LOADD data.bin FFF0", 0x300, 0xFFF0, 0x10, ""},
      {"LOADD DATA.BIN 0 LEN 10000", 0x300, 0, 0, "ERROR 81: Syntax error\n"},
      {"LOADD DATA.BIN FFFF LEN 2", 0x300, 0, 0, "ERROR 81: Syntax error\n"},
      {"LOADD DATA.BIN 12G4", 0x300, 0, 0, "ERROR 80: Syntax error\n"},
      {"LOADD DATA.BIN 123456789", 0x300, 0, 0, "ERROR 80: Syntax error\n"},
      {"LOADD DATA.BIN", 0x300, 0, 0, "ERROR 80: Syntax error\n"},
      {"LOADD", 0x300, 0, 0, "ERROR 80: Syntax error\n"},
      {"LOADD NONE.BIN 0", 0x300, 0, 0, "ERROR 30: File error\n"},
      {"LOADD SUB 0", 0x300, 0, 0, "ERROR 30: File error\n"},
  };
  for (const RawLoad& c : cases) {
    SCOPED_TRACE(c.line);
    korvel_test::startSession();
    std::memset(target.dataMemory, 0xEE, sizeof target.dataMemory);
    std::memset(target.codeMemory, 0xEE, sizeof target.codeMemory);
    writeFile(workDirectory() + "/DATA.BIN", countingFile(c.fileSize));
    // Gives the line LOADD SUB 0 a directory to find, which must fail like a missing file.
    mkdir((workDirectory() + "/sub").c_str(), 0755);
    EXPECT_EQ(output(std::string(c.line) + "\n"), c.shown);
    for (int address = 0; address < 0x10000; ++address) {
      bool filled = address >= c.first && address < c.first + c.count;
      // The file is counted from the start of the range: address 1080h holds file byte 0.
      uint8_t want = filled ? countingByte(static_cast<size_t>(address - c.first)) : 0xEE;
      ASSERT_EQ(target.dataMemory[address], want) << "address " << address;
      ASSERT_EQ(target.codeMemory[address], 0xEE);
    }
  }
}

}  // namespace
