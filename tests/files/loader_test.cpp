/*
 * Builds object files byte by byte, whole or damaged, writes them to the work directory and loads
 * them into the global target's code or data memory. Most tests type LOAD or XLOAD into a session
 * and compare the complete printed text, then look at the memory; one calls the loader directly to
 * see the problems it returns. Each test starts a session before it writes files or gives
 * commands. Memories are cleared wherever a byte check follows, so that a zero means "not
 * written". The last tests cover the spelling of file names and what reaches the log.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "files/dos_names.h"
#include "files/loader.h"
#include "files/object_records.h"
#include "platform/screen.h"
#include "support/session.h"
#include "target/target.h"

namespace {

using files_test::content;
using files_test::moduleEnd;
using files_test::moduleHeader;
using files_test::named;
using files_test::record;
using korvel_test::output;
using korvel_test::workDirectory;
using korvel_test::writeFile;

// Also called between two loads within a test, so that the second cannot pass on bytes the first
// one left. Both members are arrays, so sizeof covers them whole.
void clearMemories() {
  std::memset(target.codeMemory, 0, sizeof target.codeMemory);
  std::memset(target.dataMemory, 0, sizeof target.dataMemory);
}

// Records of every kind the loader reads past, as compilers write them.
std::string recordsWithoutContent() {
  // These strings contain 00h bytes, so each is built with an explicit length; a plain literal
  // would end at the first zero and shorten the record.
  std::string publicEntry = std::string("\x00\x40\x62\x00\x00", 5) + named("MAIN");
  std::string lineNumbers = std::string("\x03", 1) + std::string("\x00\x71\x00\x05\x00\x00\x71\x00\x07\x00", 10);
  return record(0x10, std::string(1, '\0') + named("PROG")) + record(0x16, publicEntry) +
         record(0x12, std::string(1, '\x01') + publicEntry) + record(0x12, lineNumbers) +
         record(0x18, named("EXT1") + named("EXT2")) + record(0x0E, std::string("\x01\x02\x03", 3)) +
         record(0x08, std::string("\x04\x05", 2)) + record(0x7F, "");
}

// The records without content stand both before and between the content records, so skipping one
// by a wrong length would lose the data that follows. Content and junk after the module end must
// bring neither a stored byte nor an error.
TEST(Load, StoresContentAndReadsPastEverythingElse) {
  korvel_test::startSession();
  clearMemories();
  writeFile(workDirectory() + "/prog.obj",
            moduleHeader("PROG") + recordsWithoutContent() + content(0x100, "\x12\x34\x56") +
                content(0x200, "") + content(0x300, "\xAA\xBB") + recordsWithoutContent() +
                content(0x301, "\xCC") + moduleEnd("PROG") + content(0x400, "\x99") + "junk");
  // The last content record stores one byte at 0301h, and the number shown is the address after
  // it.
  EXPECT_EQ(output("LOAD PROG.OBJ\n"), "Please, wait...   Load code segment:   0302\n");
  // Four bytes are compared though the record holds three: the zero at 0103h shows that nothing
  // beyond the data, such as the checksum, was stored.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&target.codeMemory[0x100]), 4), std::string("\x12\x34\x56\x00", 4));
  EXPECT_EQ(target.codeMemory[0x200], 0x00);
  EXPECT_EQ(target.codeMemory[0x300], 0xAA);
  EXPECT_EQ(target.codeMemory[0x301], 0xCC);  // the later record wins
  EXPECT_EQ(target.codeMemory[0x400], 0x00);  // after the module end nothing is read
  // LOAD also leaves the access address behind the last byte, equal to the number it printed.
  EXPECT_EQ(target.accessAddress, 0x302);
  for (uint8_t byte : target.dataMemory) ASSERT_EQ(byte, 0);

  clearMemories();
  EXPECT_EQ(output("XLOAD PROG.OBJ\n"), "Please, wait...   Load data segment:   0302\n");
  EXPECT_EQ(target.dataMemory[0x102], 0x56);
  EXPECT_EQ(target.dataMemory[0x301], 0xCC);
  for (uint8_t byte : target.codeMemory) ASSERT_EQ(byte, 0);
}

// Unlike Intel HEX data, which is refused above FFFFh, object file content wraps: three bytes from
// FFFEh fill FFFEh, FFFFh and 0000h, and the next address is 0001.
TEST(Load, ContentRunsOnFromFFFFhToZero) {
  korvel_test::startSession();
  clearMemories();
  writeFile(workDirectory() + "/WRAP.OBJ", content(0xFFFE, "\x01\x02\x03") + moduleEnd("W"));
  EXPECT_EQ(output("LOAD WRAP.OBJ\n"), "Please, wait...   Load code segment:   0001\n");
  EXPECT_EQ(target.codeMemory[0xFFFE], 1);
  EXPECT_EQ(target.codeMemory[0xFFFF], 2);
  EXPECT_EQ(target.codeMemory[0x0000], 3);
}

// One damaged file with the complete output it must give and the bytes to look up afterwards; a
// value of 0 marks an address that must stay unwritten.
struct BrokenFile {
  const char* what;
  std::string bytes;
  const char* shown;
  std::vector<std::pair<uint16_t, uint8_t>> stored;
};

// Works on its own copy, so the sound record stays usable. The checksum is not adjusted, which is
// what makes the record corrupt. The index must lie inside the text.
std::string withByte(std::string text, size_t index, char value) {
  text[index] = value;
  return text;
}

TEST(Load, BrokenFilesKeepWhatWasReadAndSaySo) {
  std::string good = content(0x10, "\x01\x02\x03");
  // Byte 6 of the record is the first data byte.
  std::string corrupt = withByte(good, 6, '\x7F');
  // Bytes are stored as they are read, before the checksum is known. Cut to 7 bytes, the record
  // still delivers its first data byte, so 0010h is set and the display says 0011; without only
  // its checksum, all three arrive and it says 0013. A wrong checksum gives ERROR 35 and the load
  // continues, its next number on a new line; a missing end gives ERROR 34.
  const BrokenFile cases[] = {
      {"no module end", good, "Please, wait...   Load code segment:   0013\nERROR 34: File error\n",
       {{0x10, 1}, {0x12, 3}}},
      {"empty file", "", "Please, wait...   Load code segment:\nERROR 34: File error\n", {}},
      {"ends inside the data", good.substr(0, 7),
       "Please, wait...   Load code segment:   0011\nERROR 34: File error\n", {{0x10, 1}, {0x11, 0}}},
      {"ends before the checksum", good.substr(0, good.size() - 1),
       "Please, wait...   Load code segment:   0013\nERROR 34: File error\n", {{0x12, 3}}},
      {"ends inside a symbol record", record(0x16, named("MAIN")).substr(0, 4),
       "Please, wait...   Load code segment:\nERROR 34: File error\n", {}},
      {"corrupt data byte", corrupt + content(0x20, "\x05") + moduleEnd("M"),
       "Please, wait...   Load code segment:   0013\nERROR 35: File error\n"
       "                                       0021\n",
       {{0x10, 0x7F}, {0x11, 2}, {0x20, 5}}},
      {"corrupt symbol record", withByte(record(0x18, named("EXT")), 4, 'X') + good + moduleEnd("M"),
       "Please, wait...   Load code segment:\nERROR 35: File error\n                                       0013\n",
       {{0x12, 3}}},
  };
  for (const BrokenFile& c : cases) {
    SCOPED_TRACE(c.what);
    korvel_test::startSession();
    clearMemories();
    writeFile(workDirectory() + "/BAD.OBJ", c.bytes);
    EXPECT_EQ(output("LOAD BAD.OBJ\n"), c.shown);
    for (auto [address, value] : c.stored) EXPECT_EQ(target.codeMemory[address], value) << address;
  }
}

// The reader itself prints nothing: it hands back each problem, with the
// line and the address where it met it, and the bytes are stored as LOAD
// stores them.
TEST(Load, TheReaderHandsBackItsProblemsAndPrintsNothing) {
  std::string corrupt = withByte(content(0x10, "\x01\x02\x03"), 6, '\x7F');
  // The first record adds up to 15h and rightly ends in EBh. The second adds up to 02h + 20h + 01h
  // + 02h = 25h and would need DBh, the value its message must name.
  std::string hexGood = ":020010000102EB\n", hexBadSum = ":020020000102FF\n";
  // Each problem lists error, line, reason and address. The address is the one after the last
  // stored byte, such as 13h after three bytes from 10h. The line is 0 for object files, which
  // have no lines, and for a missing end record, which belongs to none.
  struct Case {
    const char* what;
    const char* name;
    std::string bytes;
    std::vector<LoadProblem> problems;
    uint8_t storedAt10;
  } cases[] = {
      {"an object file: a wrong checksum, then its end missing", "BAD.OBJ", corrupt + content(0x20, "\x05"),
       {{Error::RecordChecksum, 0, "", 0x13}, {Error::NotAnObjectFile, 0, "", 0x21}},
       0x7F},
      {"Intel HEX: a wrong checksum on line 2, then no end record", "BAD.HEX", hexGood + hexBadSum,
       {{Error::RecordChecksum, 2, "checksum FFH, the record needs DBH", 0x22},
        {Error::NotAnObjectFile, 0, "no end of file record", 0x22}},
       1},
      {"Intel HEX: a line that is no record ends the load", "BAD.HEX", hexGood + "junk\n" + hexGood,
       {{Error::NotAnObjectFile, 2, "no ':' at its start", 0x12}},
       1},
      {"a whole file", "GOOD.OBJ", content(0x10, "\x01") + moduleEnd("M"), {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    korvel_test::startSession();
    clearMemories();
    writeFile(workDirectory() + "/" + c.name, c.bytes);
    LoadResult result = loadObjectFile(c.name, LoadSink{LoadTarget::Code, nullptr});
    // The messages that LOAD shows therefore come from its caller, not from the reader.
    EXPECT_EQ(platform::plainViewTake(), "");
    // An ASSERT, because the loop indexes result.problems by the expected count.
    ASSERT_EQ(result.problems.size(), c.problems.size());
    for (size_t i = 0; i < c.problems.size(); ++i) {
      const LoadProblem &got = result.problems[i], &wanted = c.problems[i];
      EXPECT_EQ(got.error, wanted.error) << i;
      EXPECT_EQ(got.line, wanted.line) << i;
      EXPECT_EQ(got.why, wanted.why) << i;
      EXPECT_EQ(got.address, wanted.address) << i;
    }
    EXPECT_EQ(target.codeMemory[0x10], c.storedAt10);
  }
}

TEST(Load, FileNamesThatFindNothing) {
  korvel_test::startSession();
  writeFile(workDirectory() + "/OTHER.OBJ", moduleEnd("M"));
  // A missing file and a missing name both give ERROR 30, a missing directory ERROR 31. The last
  // command finds OTHER.OBJ in spite of its lower case; as that file has only a module end, no
  // address follows the colon.
  EXPECT_EQ(output("LOAD NONE.OBJ\nLOAD CAFE\nLOAD\nLOAD NODIR\\X.OBJ\nLOAD other.obj\n"),
            "ERROR 30: File error\nERROR 30: File error\nERROR 30: File error\nERROR 31: File error\n"
            "Please, wait...   Load code segment:\n");
}

// SAVE and LOAD reach the same files through every spelling of a name: a
// subdirectory with backslashes, a drive, any case. A directory is no file.
TEST(Load, NamesWithDirectoriesAndDrives) {
  korvel_test::startSession();
  clearMemories();
  // Mixed case on disk, so that neither SUB nor sub matches it exactly and the lookup has to
  // ignore case.
  mkdir((workDirectory() + "/Sub").c_str(), 0755);
  target.codeMemory[0x10] = 0x11;
  target.codeMemory[0x20] = 0x22;
  std::string inRoot = files_test::dosWorkDirectory();
  EXPECT_EQ(output("SAVE 10 = SUB\\ONE.OBJ\nSAVE 20 = " + inRoot + "\\sub\\TWO.OBJ\n"), "");
  // Skips the three bytes in front of the name field: 0Bh is the length of SUB\ONE.OBJ, 11
  // characters, and the name keeps its directory as typed.
  EXPECT_EQ(korvel_test::readFile(workDirectory() + "/Sub/ONE.OBJ").substr(3, 12), "\x0BSUB\\ONE.OBJ");
  clearMemories();
  // Each file is loaded under another spelling than it was saved with: lower case for the first,
  // drive C: instead of A: for the second. The different target memories keep the two results
  // apart.
  EXPECT_EQ(output("LOAD sub\\one.obj\nXLOAD " + files_test::dosWorkDirectory("C:") + "\\SUB\\TWO.OBJ\n"),
            "Please, wait...   Load code segment:   0011\nPlease, wait...   Load data segment:   0021\n");
  EXPECT_EQ(target.codeMemory[0x10], 0x11);
  EXPECT_EQ(target.dataMemory[0x20], 0x22);
  // A directory gives ERROR 30 with or without the closing backslash, as a missing file does; only
  // the directory that does not exist gives ERROR 31.
  EXPECT_EQ(output("LOAD SUB\\\nXLOAD SUB\\\nLOAD SUB\nLOAD NODIR\\\n"),
            "ERROR 30: File error\nERROR 30: File error\nERROR 30: File error\nERROR 31: File error\n");
}

}  // namespace

namespace {

TEST(Load, LogGetsTheLoaderLineAndItsErrors) {
  korvel_test::startSession();
  // The changed data byte gives ERROR 35, and the missing module end then gives ERROR 34. The
  // second file has only the missing end, so the log shows ERROR 34 both after an earlier error
  // and alone.
  writeFile(workDirectory() + "/BAD.OBJ", withByte(content(0x10, "\x01"), 6, '\x02') + content(0x20, "\x03"));
  writeFile(workDirectory() + "/CUT.OBJ", content(0x10, "\x01"));
  // The returned screen text is ignored, as only the log counts here. The log has no address
  // numbers, though the screen shows them, and its last entry is the LIST END command itself.
  output("LIST RUN.LOG\nLOAD BAD.OBJ\nLOAD CUT.OBJ\nLIST END\n");
  // The error that ends a load ends the loader's line: no empty line before
  // it unless an earlier error has ended the line already.
  EXPECT_EQ(korvel_test::readFile(workDirectory() + "/RUN.LOG"),
            "demo> LOAD BAD.OBJ\nPlease, wait...   Load code segment:\nERROR 35: File error\n\n"
            "ERROR 34: File error\ndemo> LOAD CUT.OBJ\nPlease, wait...   Load code segment:\n"
            "ERROR 34: File error\ndemo> LIST END\n");
}

}  // namespace
