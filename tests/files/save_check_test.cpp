/*
 * Drives SAVE and CHECK through console text and compares the screen output, the files left in the
 * work directory and the bytes in target.codeMemory with fixed expectations. Each test starts a
 * session first, then fills code memory, because the commands work on that shared array. Saved
 * files are split by readRecords into typed bodies, which the SAVE tests compare with expected
 * chunks or counts; LOAD closes the loop by reading such files back. The CHECK tests need no file
 * except for the log that LIST writes.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "support/session.h"
#include "target/target.h"

namespace {

using korvel_test::output;
using korvel_test::readFile;
using korvel_test::workDirectory;
using korvel_test::writeFile;

// One frame without its length field and checksum: body starts right after the two length bytes.
struct Record {
  uint8_t type;
  std::string body;
};

// The records of an object file; every frame and checksum must hold.
std::vector<Record> readRecords(const std::string& file) {
  std::vector<Record> records;
  size_t at = 0;
  while (at < file.size()) {
    EXPECT_LE(at + 3, file.size());
    // EXPECT_LE only records a failure and carries on, so this break keeps the reads below inside
    // the string.
    if (at + 3 > file.size()) break;
    // The length is low byte first and counts the body plus the checksum. The casts matter because
    // a plain char may be signed, and a byte such as C8h would then extend into the high bits.
    size_t length = static_cast<uint8_t>(file[at + 1]) | static_cast<uint8_t>(file[at + 2]) << 8;
    EXPECT_LE(at + 3 + length, file.size());
    // A length of 0 has no room for a checksum, and length - 1 below would wrap around.
    if (length == 0 || at + 3 + length > file.size()) break;
    // The sum modulo 256 takes in type, length, body and checksum, so an intact record gives 0.
    uint8_t sum = 0;
    for (size_t i = at; i < at + 3 + length; ++i) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(file[i]));
    EXPECT_EQ(sum, 0) << "record at " << at;
    records.push_back({static_cast<uint8_t>(file[at]), file.substr(at + 3, length - 1)});
    at += 3 + length;
  }
  return records;
}

struct Chunk {
  uint16_t offset;
  size_t count;
};

// An empty chunks list marks the reversed range, whose long list the test computes itself.
struct SaveCase {
  const char* line;
  std::vector<Chunk> chunks;
};

// Adding the high address byte makes pages differ: 0000h gives 00h and 0100h gives 01h, while
// address * 7 alone would repeat every 256 bytes and hide a chunk taken from the wrong page.
uint8_t patternByte(int address) { return static_cast<uint8_t>(address * 7 + (address >> 8)); }

TEST(Save, WritesHeaderScopeChunksAndModuleEnd) {
  // Chunks hold 100 bytes, but a single leftover byte joins the last one: TO 64 covers 101 bytes
  // in one chunk, while FF00 TO FFFF covers 256 as 100, 100 and 56.
  const SaveCase cases[] = {
      {"SAVE P.OBJ TO C7", {{0x0000, 100}, {0x0064, 100}}},
      {"SAVE P.OBJ TO 64", {{0x0000, 101}}},
      {"SAVE P.OBJ", {{0x0000, 1}}},
      {"SAVE 1234 = P.OBJ", {{0x1234, 1}}},
      {"SAVE FF00 TO FFFF = P.OBJ", {{0xFF00, 100}, {0xFF64, 100}, {0xFFC8, 56}}},
      {"SAVE FF9B LEN 65 = P.OBJ", {{0xFF9B, 101}}},
      {"SAVE 200 TO 100 = P.OBJ", {}},  // a reversed range runs to FFFFh
  };
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(c.line);
    korvel_test::startSession();
    for (int address = 0; address < 0x10000; ++address) target.codeMemory[address] = patternByte(address);
    EXPECT_EQ(output(std::string(c.line) + "\n"), "");
    std::vector<Record> records = readRecords(readFile(workDirectory() + "/P.OBJ"));
    ASSERT_GE(records.size(), 3u);
    EXPECT_EQ(records.front().type, 0x02);
    // The explicit lengths here and below keep the NUL bytes, at which a plain C string would end.
    EXPECT_EQ(records.front().body, std::string("\x05P.OBJ\xFF\x00", 8));
    EXPECT_EQ(records[1].type, 0x10);
    EXPECT_EQ(records[1].body, std::string("\x00\x07KORVELS", 9));
    EXPECT_EQ(records.back().type, 0x04);
    EXPECT_EQ(records.back().body, std::string("\x05P.OBJ\x00\x00\x01\x00", 10));
    std::vector<Chunk> chunks = c.chunks;
    if (chunks.empty()) {
      // The offset is an int so that it can pass FFFFh and end the loop. From 200h there are 65024
      // bytes: 650 full chunks, then 24 bytes at FFE8h.
      for (int offset = 0x200; offset <= 0xFFFF; offset += 100)
        chunks.push_back({static_cast<uint16_t>(offset), 0xFFFF - offset <= 100 ? size_t(0x10000 - offset) : 100});
      ASSERT_EQ(chunks.back().offset + chunks.back().count, 0x10000u);
    }
    // The three extra records are the header, the scope and the module end, which is why chunk i
    // is record 2 + i.
    ASSERT_EQ(records.size(), chunks.size() + 3);
    for (size_t i = 0; i < chunks.size(); ++i) {
      const Record& r = records[2 + i];
      EXPECT_EQ(r.type, 0x06);
      ASSERT_EQ(r.body.size(), 3 + chunks[i].count) << "chunk " << i;
      EXPECT_EQ(r.body[0], 0);
      EXPECT_EQ(static_cast<uint8_t>(r.body[1]) | static_cast<uint8_t>(r.body[2]) << 8, chunks[i].offset);
      for (size_t k = 0; k < chunks[i].count; ++k)
        ASSERT_EQ(static_cast<uint8_t>(r.body[3 + k]), patternByte(chunks[i].offset + static_cast<int>(k)));
    }
  }
}

TEST(Save, WholeMemoryLoadsBackByteForByte) {
  korvel_test::startSession();
  std::mt19937 random(51);
  std::vector<uint8_t> saved(0x10000);
  for (int address = 0; address < 0x10000; ++address)
    target.codeMemory[address] = saved[address] = static_cast<uint8_t>(random());
  EXPECT_EQ(output("SAVE ALL.OBJ TO FFFF\n"), "");
  // Without clearing memory, the comparison would pass even if LOAD wrote nothing.
  std::memset(target.codeMemory, 0, sizeof target.codeMemory);
  EXPECT_EQ(output("LOAD ALL.OBJ\n"), "Please, wait...   Load code segment:   0000\n");
  EXPECT_EQ(std::memcmp(target.codeMemory, saved.data(), saved.size()), 0);
}

TEST(Save, EscapeEndsTheFileAfterTheChunkInProgress) {
  korvel_test::startSession();
  std::memset(target.codeMemory, 0x3C, sizeof target.codeMemory);
  EXPECT_EQ(output("SAVE PART.OBJ TO FFFF\n\x1b\n"), "");
  std::vector<Record> records = readRecords(readFile(workDirectory() + "/PART.OBJ"));
  ASSERT_EQ(records.size(), 4u);
  // Three leading bytes plus one full chunk of 100.
  EXPECT_EQ(records[2].body.size(), 103u);
  EXPECT_EQ(records[3].type, 0x04);
  EXPECT_EQ(output("LOAD PART.OBJ\n"), "Please, wait...   Load code segment:   0064\n");
}

// On a full disk (here a file size limit) SAVE reports 30h, and the file it
// was to replace keeps its old bytes: no part of an object file is left.
TEST(Save, AFullDiskKeepsTheOldFile) {
  korvel_test::startSession();
  writeFile(workDirectory() + "/BIG.OMF", "old bytes");
  EXPECT_EQ(korvel_test::outputWithFileSizeLimit("SAVE 0 TO FFFF = BIG.OMF\n", 12288),
            "ERROR 30: File error\n");
  EXPECT_EQ(readFile(workDirectory() + "/BIG.OMF"), "old bytes");
  // The old file must be the only entry, so a leftover temporary file fails the test too.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(workDirectory()), {}), 1);
}

TEST(Save, NamesThatGiveNoFile) {
  korvel_test::startSession();
  EXPECT_EQ(output("SAVE 0 TO 10\nSAVE NODIR\\X.OBJ\nSAVE *.OBJ\nSAVE P?.OBJ\n"),
            "ERROR 80: Syntax error\nERROR 30: File error\nERROR 30: File error\nERROR 30: File error\n");
  EXPECT_NE(access((workDirectory() + "/*.OBJ").c_str(), F_OK), 0);
  // A line the split reports as malformed writes nothing.
  EXPECT_EQ(output("SAVE P.OBJ 100 TO 200\n"), "ERROR 8E: Syntax error\nERROR 8F: Syntax error\n");
  // Either word of the malformed line could have been mistaken for the file name.
  for (const char* name : {"/TO", "/P.OBJ"})
    EXPECT_NE(access((workDirectory() + name).c_str(), F_OK), 0) << name;
}

struct CheckCase {
  const char* line;
  const char* shown;
};

TEST(Check, WordsAndBytesOverCodeMemory) {
  // The word is a 16-bit sum and the byte an 8-bit one, both adding the carry back in. For 1 TO 2,
  // FFh + 01h is 0100h as a word, and as a byte 00h plus the carry, 01h. For 2000 TO 2101, 258
  // times FFh is 100FEh, which becomes 00FFh. A reversed range sums nothing, unlike in SAVE.
  const CheckCase cases[] = {
      {"CHECK 0", "Check_word  005A        Check_byte 5A\n"},
      {"CHECK 1 TO 2", "Check_word=0100        Check_byte=01\n"},
      {"CHECK 1 LEN 2", "Check_word=0100        Check_byte=01\n"},
      {"CHECK 0 0 0 1 T O 2", "Check_word=0100        Check_byte=01\n"},  // blanks do not count
      {"CHECK 1000 TO 1100", "Check_word=FF81        Check_byte=81\n"},
      {"CHECK 2000 TO 2101", "Check_word=00FF        Check_byte=FF\n"},  // the carry comes back in
      {"CHECK 10 TO 5", "Check_word=0000        Check_byte=00\n"},
      {"CHECK 0 LEN 0", "Check_word=0000        Check_byte=00\n"},
      {"CHECK FFFF LEN 2", "ERROR 81: Syntax error\n"},
      {"CHECK 12345", "ERROR 81: Syntax error\n"},
      {"CHECK 0 TO XY", "ERROR 80: Syntax error\n"},
      {"CHECK 123456789", "ERROR 80: Syntax error\n"},
      {"CHECK 0 TO 5 = 3", ""},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.line);
    korvel_test::startSession();
    std::memset(target.codeMemory, 0, sizeof target.codeMemory);
    target.codeMemory[0] = 0x5A;
    target.codeMemory[1] = 0xFF;
    target.codeMemory[2] = 0x01;
    std::memset(&target.codeMemory[0x1000], 0xFF, 0x100);
    target.codeMemory[0x1100] = 0x81;
    std::memset(&target.codeMemory[0x2000], 0xFF, 0x102);
    EXPECT_EQ(output(std::string(c.line) + "\n"), c.shown);
  }
}

TEST(Check, WholeMemoryOfFFhAndTheLogLines) {
  korvel_test::startSession();
  std::memset(target.codeMemory, 0xFF, sizeof target.codeMemory);
  writeFile(workDirectory() + "/keep", "");  // LIST wants a directory with files
  // The escape stops the last CHECK, so no third result appears. The log spaces the
  // single-location result differently from the screen, with one blank before Check_byte.
  EXPECT_EQ(output("LIST C.LOG\nCHECK 0 TO FFFF\nCHECK 8000\nCHECK 0 TO FFFF\n\x1b\nLIST END\n"),
            "Check_word=00FF        Check_byte=FF\nCheck_word  00FF        Check_byte FF\n");
  EXPECT_EQ(readFile(workDirectory() + "/C.LOG"),
            "demo> CHECK 0 TO FFFF\nCheck_word=00FF        Check_byte=FF\n"
            "demo> CHECK 8000\nCheck_word  00FF Check_byte FF\n"
            "demo> CHECK 0 TO FFFF\ndemo> \ndemo> LIST END\n");
}

}  // namespace
