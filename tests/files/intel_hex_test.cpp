// Intel HEX in LOAD, XLOAD and SAVE: every record type, the errors of a
// damaged file, and SAVE's files checked with srec_cat (Debian's srecord).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files/intel_hex.h"
#include "support/session.h"
#include "support/shell.h"
#include "target/target.h"

namespace {

using korvel_test::output;
using korvel_test::readFile;
using korvel_test::workDirectory;
using korvel_test::writeFile;

// The target is global and outlives a test, so a byte left by an earlier load could pass for a
// fresh one. Starting from zero also gives the zeros expected below their meaning: nothing was
// stored there.
void clearMemories() {
  std::memset(target.codeMemory, 0, sizeof target.codeMemory);
  std::memset(target.dataMemory, 0, sizeof target.dataMemory);
}

// Data that holds a 00h byte must come as std::string(literal, count), since a bare literal turned
// into a string_view ends at its first zero. The count is cut to 8 bits, so the data may have at
// most 255 bytes.
std::string hexRecord(uint8_t type, uint16_t offset, std::string_view data) {
  return formatHexRecord(type, offset, reinterpret_cast<const uint8_t*>(data.data()), static_cast<uint8_t>(data.size())) +
         "\n";
}

const std::string kEnd = ":00000001FF\n";

// The file is named .obj but holds Intel HEX, so the loader has to go by the content. The segment
// base puts 56h at 0010h * 16 + 0002h = 0102h, right behind the two bytes at 0100h; the linear
// base of 0 then replaces it, so 77h and 88h land at FFFEh and FFFFh.
TEST(IntelHex, EveryRecordTypeLoadsAndTheContentTellsTheFormat) {
  korvel_test::startSession();
  clearMemories();
  // CR LF line ends and a blank line as some tools write them; a segment
  // base of 10h * 16, a linear base of 0, start address records; nothing
  // after the end record is read.
  std::string first = hexRecord(0x00, 0x0100, "\x12\x34");
  // Puts the CR in front of the line feed that hexRecord appended; the "\r\n" added after it then
  // forms the blank line.
  first.insert(first.size() - 1, "\r");
  std::string file = first + "\r\n" + hexRecord(0x02, 0, std::string("\x00\x10", 2)) +
                     hexRecord(0x00, 0x0002, "\x56") + hexRecord(0x04, 0, std::string("\x00\x00", 2)) +
                     hexRecord(0x00, 0xFFFE, "\x77\x88") + hexRecord(0x03, 0, std::string("\x00\x00\x01\x00", 4)) +
                     hexRecord(0x05, 0, std::string("\x00\x00\x01\x00", 4)) + hexRecord(0x00, 0x200, "") + kEnd +
                     hexRecord(0x00, 0x0300, "\x99");
  writeFile(workDirectory() + "/prog.obj", file);
  // The number shown is the address after the last stored byte, kept to 16 bits: FFFFh + 1 gives
  // 0000. The empty data record at 0200h comes later and must not change it.
  EXPECT_EQ(output("LOAD PROG.OBJ\n"), "Please, wait...   Load code segment:   0000\n");
  EXPECT_EQ(target.codeMemory[0x100], 0x12);
  EXPECT_EQ(target.codeMemory[0x101], 0x34);
  EXPECT_EQ(target.codeMemory[0x102], 0x56);
  EXPECT_EQ(target.codeMemory[0xFFFE], 0x77);
  EXPECT_EQ(target.codeMemory[0xFFFF], 0x88);
  EXPECT_EQ(target.codeMemory[0x300], 0x00);

  clearMemories();
  writeFile(workDirectory() + "/data.hex", hexRecord(0x00, 0x8000, "\xAB") + kEnd);
  EXPECT_EQ(output("XLOAD DATA.HEX\n"), "Please, wait...   Load data segment:   8001\n");
  EXPECT_EQ(target.dataMemory[0x8000], 0xAB);
  // XLOAD must leave code memory alone. ASSERT stops at the first stray byte instead of reporting
  // each one.
  for (uint8_t byte : target.codeMemory) ASSERT_EQ(byte, 0);
}

TEST(IntelHex, DamagedFilesKeepWhatWasReadAndSayWhere) {
  // Count, offset, type and data add up to 02h + 10h + 00h + 01h + 02h = 15h, so the checksum is
  // 100h - 15h = EBh.
  const std::string good = hexRecord(0x00, 0x10, "\x01\x02");
  std::string badSum = good;
  // The last character is the line feed, so this is the low digit of the checksum: EB becomes EF
  // and the data stay intact.
  badSum[badSum.size() - 2] = 'F';
  // A 0 in stored means that the loader must not have written there. A wrong checksum gives ERROR
  // 35 and loading goes on; the other cases give ERROR 34, which ends the load. A record that
  // crosses the 64 KB limit is refused whole: 0FFFh * 16 + 0Eh = FFFEh, and three bytes from there
  // would reach 10000h, so even FFFEh stays 0.
  struct Case {
    const char* what;
    std::string file;
    const char* shown;
    std::vector<std::pair<uint16_t, uint8_t>> stored;
  } cases[] = {
      {"no end record", good, "Please, wait...   Load code segment:   0012\nBAD.HEX: no end of file record\nERROR 34: File error\n",
       {{0x10, 1}, {0x11, 2}}},
      {"a wrong checksum: stored, and the next records load", badSum + hexRecord(0x00, 0x20, "\x05") + kEnd,
       "Please, wait...   Load code segment:   0012\nBAD.HEX line 1: checksum EFH, the record needs EBH\n"
       "ERROR 35: File error\n                                       0021\n",
       {{0x10, 1}, {0x20, 5}}},
      {"a count longer than the record", good + ":0300200001027A\n" + kEnd,
       "Please, wait...   Load code segment:   0012\nBAD.HEX line 2: byte count 03H, but 2 data bytes\n"
       "ERROR 34: File error\n",
       {{0x10, 1}, {0x20, 0}}},
      {"a digit that is no hex digit", ":02001000010G00\n" + kEnd,
       "Please, wait...   Load code segment:\nBAD.HEX line 1: a character that is no hex digit\nERROR 34: File error\n", {}},
      {"an odd number of digits", ":0100100001E\n" + kEnd,
       "Please, wait...   Load code segment:\nBAD.HEX line 1: an odd number of hex digits\nERROR 34: File error\n", {}},
      {"a line that is no record", good + "junk\n" + kEnd,
       "Please, wait...   Load code segment:   0012\nBAD.HEX line 2: no ':' at its start\nERROR 34: File error\n",
       {{0x11, 2}}},
      {"a line too long for any record", ":" + std::string(600, '0') + "\n",
       "Please, wait...   Load code segment:\nBAD.HEX line 1: longer than any record\nERROR 34: File error\n", {}},
      {"a linear base above 64 KB", hexRecord(0x04, 0, std::string("\x00\x01", 2)) + good + kEnd,
       "Please, wait...   Load code segment:\nBAD.HEX line 1: a linear base of 00010000H, above the 64 KB of the target\n"
       "ERROR 34: File error\n",
       {{0x10, 0}}},
      {"a segment base that runs past 64 KB", hexRecord(0x02, 0, "\x0F\xFF") + hexRecord(0x00, 0x0E, "\x01\x02\x03") + kEnd,
       "Please, wait...   Load code segment:\nBAD.HEX line 2: data at 10000H, above the 64 KB of the target\n"
       "ERROR 34: File error\n",
       {{0xFFFE, 0}}},
      {"data running past FFFFh", hexRecord(0x00, 0xFFFF, "\x01\x02") + kEnd,
       "Please, wait...   Load code segment:\nBAD.HEX line 1: data at 10000H, above the 64 KB of the target\n"
       "ERROR 34: File error\n",
       {{0xFFFF, 0}}},
      {"an address record of the wrong length", hexRecord(0x02, 0, "\x01") + kEnd,
       "Please, wait...   Load code segment:\nBAD.HEX line 1: a type 02H record of 1 bytes, not 2\nERROR 34: File error\n", {}},
      {"an unknown record type", hexRecord(0x06, 0, "") + kEnd,
       "Please, wait...   Load code segment:\nBAD.HEX line 1: record type 06H is no Intel HEX type\nERROR 34: File error\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one file name and overlapping addresses, so each needs a new session and
    // empty memories.
    korvel_test::startSession();
    clearMemories();
    writeFile(workDirectory() + "/bad.hex", c.file);
    EXPECT_EQ(output("LOAD BAD.HEX\n"), c.shown);
    for (auto [address, value] : c.stored) EXPECT_EQ(target.codeMemory[address], value) << address;
  }
}

// The exit status of the probe decides. A missing tool lets the caller skip, but where CI is set
// the failure is recorded first and outlasts the skip, so the test cannot drop out unnoticed
// there.
bool haveTool(const char* probe, const char* package) {
  if (std::system(probe) == 0) return true;
  if (std::getenv("CI")) ADD_FAILURE() << "this test needs the Debian package " << package;
  return false;
}

TEST(IntelHex, SaveWritesIntelHexThatSrecCatReadsAndLoadReadsBack) {
  if (!haveTool("srec_cat -version >/dev/null 2>&1", "srecord")) GTEST_SKIP() << "srec_cat is not installed";
  korvel_test::startSession();
  // Neighbouring bytes differ by 7 and bytes 256 apart by 1, so data shifted by one address or by
  // a whole page would not match.
  for (int address = 0; address < 0x10000; ++address)
    target.codeMemory[address] = static_cast<uint8_t>(address * 7 + (address >> 8));
  // A rest shorter than a record, a save that ends at FFFFh, and .IHX.
  EXPECT_EQ(output("SAVE P.HEX TO 120\nSAVE FFE0 TO FFFF = TOP.IHX\nSAVE ONE.HEX\n"), "");
  // Without a range SAVE writes a single byte, here the one at 0000h, where the pattern gives 0.
  EXPECT_EQ(readFile(workDirectory() + "/ONE.HEX"), hexRecord(0x00, 0, std::string(1, '\0')) + kEnd);
  std::string text = readFile(workDirectory() + "/P.HEX");
  // A count of 10h, offset 0000h, type 00h. The range 0000h to 0120h has 289 bytes: 18 records of
  // 16 and a last one of a single byte.
  EXPECT_EQ(text.substr(0, 9), ":10000000");
  EXPECT_EQ(text.substr(text.size() - 12), kEnd);

  const struct {
    const char* file;
    int first, last;
  } saved[] = {{"P.HEX", 0, 0x120}, {"TOP.IHX", 0xFFE0, 0xFFFF}};
  for (const auto& s : saved) {
    SCOPED_TRACE(s.file);
    std::string binary = workDirectory() + "/out.bin";
    int status = 0;
    // A binary file holds each byte at its own address, so the negative offset moves the range
    // down to 0; otherwise the bytes of TOP.IHX would begin only at position FFE0h. Error output
    // joins the captured text to explain a failed status.
    std::string said = korvel_test::runCommand("cd " + workDirectory() + " && srec_cat " + s.file + " -intel -offset -" +
                                                   std::to_string(s.first) + " -o out.bin -binary 2>&1",
                                               &status);
    ASSERT_EQ(status, 0) << said;
    std::string bytes = readFile(binary);
    // Must hold before the loop indexes bytes: 121h bytes for P.HEX, 20h for TOP.IHX.
    ASSERT_EQ(bytes.size(), static_cast<size_t>(s.last - s.first + 1));
    for (int i = 0; i <= s.last - s.first; ++i)
      ASSERT_EQ(static_cast<uint8_t>(bytes[i]), target.codeMemory[s.first + i]) << i;
  }

  // Back through LOAD; and srec_cat's own Intel HEX (with its linear base
  // record and 32-byte records) loads too.
  std::vector<uint8_t> before(target.codeMemory, target.codeMemory + 0x10000);
  ASSERT_EQ(std::system(("cd " + workDirectory() + " && srec_cat P.HEX -intel -o CAT.HEX -intel").c_str()), 0);
  for (const char* file : {"P.HEX", "CAT.HEX"}) {
    SCOPED_TRACE(file);
    // Without this the bytes of the first load would satisfy the checks of the second. The pattern
    // itself survives in before.
    std::memset(target.codeMemory, 0, 0x10000);
    EXPECT_EQ(output(std::string("LOAD ") + file + "\n"), "Please, wait...   Load code segment:   0121\n");
    for (int address = 0; address <= 0x120; ++address) ASSERT_EQ(target.codeMemory[address], before[address]);
    // The pattern had E8h here (289 * 7 + 1 = 7E8h, cut to 8 bits), so a zero shows that the load
    // ended at 0120h.
    EXPECT_EQ(target.codeMemory[0x121], 0);
  }
}

}  // namespace
