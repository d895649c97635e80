// TEST: the form, the three sections' patterns through the data access
// operations, bad locations against a pod whose memory does not take writes,
// ESC, ranges, and what the log gets.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "pod_fixture.h"
#include "support/pod_standin.h"
#include "target/target.h"

namespace {

using namespace pod_test;
using korvel_test::standIn;

class MemoryTest : public PodSession {
 protected:
  // Runs after the tests that never attached a pod as well, so none of them hands an attached one
  // on.
  void TearDown() override { korvel_test::detachPod(); }
  // Work mode and the data flags are both set, for all blocks, so that data accesses at any
  // address go to the pod instead of the model.
  static void attachPodWithUserData() {
    korvel_test::attachPod();
    target.workMode = true;
    std::fill(std::begin(target.dataBlockMap), std::end(target.dataBlockMap), true);
  }
  // The data bytes the pod was asked to write, in order.
  static std::string writtenBytes() {
    // A write-and-advance exchange reads like "4A 55 > 55"; characters 3 and 4 are the byte sent.
    // Address, read and P2 exchanges are skipped.
    std::string bytes;
    for (const std::string& exchange : standIn.exchanges)
      if (exchange.rfind("4A ", 0) == 0) bytes += exchange.substr(3, 2) + " ";
    return bytes;
  }
};

TEST_F(MemoryTest, AllSectionsPassOnTheModelOverTheDefaultRange) {
  // 77h is none of the bytes the last section writes, so it marks what was left untouched.
  std::memset(target.dataMemory, 0x77, sizeof target.dataMemory);
  // Cleared first, so that the FFh found at the end must come from the command.
  target.portWritten[2] = 0x00;
  EXPECT_EQ(logOf("TEST\n"),
            "demo> TEST\n"
            "** TEST 00 **\nOK\n** TEST FF **\nOK\n"
            "** TEST AA55 **\nOK\n** TEST 55AA **\nOK\n"
            "** TEST 13...F7 **\nOK\n"
            "Memory test passed\n");
  // 0000h-0100h hold the last pattern; 0101h was not touched.
  EXPECT_EQ(target.dataMemory[0x000], 0x13);
  EXPECT_EQ(target.dataMemory[0x00C], 0xF7);
  // The pattern is 13h times 1 to 13, repeating every 13 addresses: FFh % 13 is 8, so the byte is
  // 9 * 13h = ABh.
  EXPECT_EQ(target.dataMemory[0x0FF], 0x13 * (0xFF % 13 + 1));
  EXPECT_EQ(target.dataMemory[0x100], 0x13 * (0x100 % 13 + 1));
  EXPECT_EQ(target.dataMemory[0x101], 0x77);
  EXPECT_EQ(target.portWritten[2], 0xFF);
}

TEST_F(MemoryTest, TheFormShowsTheRangeResultsAndProgress) {
  onScreen("TEST");
  EXPECT_EQ(row(1), "                       Inspected Memory  0000 - 0100");
  EXPECT_EQ(row(2), "  ╔═════════╦═════════════╦═══════════════════════════════════════════════════╗");
  EXPECT_EQ(row(3), "  ║         ║ Bad         ║                                                   ║");
  EXPECT_EQ(row(5), "  ║ TEST1   ║ location    ║                                                   ║");
  EXPECT_EQ(row(6), "  ║         ╟─────────────╨───────────────────────────────────────────────────╢");
  EXPECT_EQ(row(7), "  ║         ║                  00-FF        FF-00                             ║");
  EXPECT_EQ(row(8), "  ║ 0100H   ║                  Ok           Ok                                ║");
  EXPECT_EQ(row(9), "  ╠═════════╬═════════════╦═══════════════════════════════════════════════════╣");
  EXPECT_EQ(row(12), "  ║ TEST2   ║ location    ║                                                   ║");
  EXPECT_EQ(row(14), "  ║         ║                  AA55         55AA                              ║");
  EXPECT_EQ(row(15), "  ║ 0100H   ║                  Ok           Ok                                ║");
  EXPECT_EQ(row(21), "  ║         ║                  13 26 39 4C 5F 72 85 98 AB BE D1 E4 F7         ║");
  EXPECT_EQ(row(22), "  ║ 0100H   ║                  Ok                                             ║");
  EXPECT_EQ(row(23), "  ╚═════════╩═════════════════════════════════════════════════════════════════╝");
  EXPECT_EQ(row(24), "") << "the ESC line is cleared at the end";
  EXPECT_EQ(roles(1, 8, 79), std::string(79, 'a'));

  // Progress shows every 32nd address; TEST1 and TEST2 end on the end
  // address, TEST3 keeps the last address it showed.
  onScreen("TEST 0 TO 7F");
  EXPECT_EQ(text(5, 8, 5), "007FH");
  EXPECT_EQ(text(5, 15, 5), "007FH");
  // 60h is the last multiple of 32 in the range; the next, 80h, lies beyond 7Fh.
  EXPECT_EQ(text(5, 22, 5), "0060H");
}

TEST_F(MemoryTest, ThePatternsOfEachSectionReachThePod) {
  attachPodWithUserData();
  korvel_test::run("TEST2 0 TO 3\n");
  // The words go out low byte first: AA55 is written as 55 AA, then 55AA as AA 55, each filling
  // the four addresses.
  EXPECT_EQ(writtenBytes(), "55 AA 55 AA AA 55 AA 55 ");
  EXPECT_EQ(std::count(standIn.exchanges.begin(), standIn.exchanges.end(), "4D FF > FF"), 2) << "P2 before each column";

  standIn.exchanges.clear();
  // LEN E is 14 bytes, one more than the 13 patterns, so the last byte starts the series again.
  korvel_test::run("TEST3 0 LEN E\n");
  EXPECT_EQ(writtenBytes(), "13 26 39 4C 5F 72 85 98 AB BE D1 E4 F7 13 ");

  // Blanks do not count in the location, and the split says nothing of them.
  standIn.exchanges.clear();
  EXPECT_EQ(logOf("TEST3 0 LEN 0 E\n"), "work> TEST3 0 LEN 0 E\n** TEST 13...F7 **\nOK\nMemory test passed\n");
  EXPECT_EQ(writtenBytes(), "13 26 39 4C 5F 72 85 98 AB BE D1 E4 F7 13 ");

  standIn.exchanges.clear();
  // The address goes out low byte first and once per pass. Reading with 51 does not advance, so
  // the 4A after it writes to the same address and then moves on.
  korvel_test::run("TEST1 10 TO 11\n");
  // Fill, then read here and write FFh, then P2 and read here and write 00h.
  EXPECT_EQ(standIn.exchanges,
            (std::vector<std::string>{"41 10 00 > 00", "4A 00 > 00", "4A 00 > 00", "41 10 00 > 00", "51 > 00",
                                      "4A FF > FF", "51 > 00", "4A FF > FF", "4D FF > FF", "41 10 00 > 00", "51 > FF",
                                      "4A 00 > 00", "51 > FF", "4A 00 > 00"}));
}

TEST_F(MemoryTest, BadLocationsAreCountedAndTheFirstTwelveOfASectionShownAndLogged) {
  attachPodWithUserData();
  standIn.readOnly = true;  // every byte stays 00h
  // Column one reads its 00h correctly but cannot store FFh, which gives 16 errors; column two
  // expects FFh and reads 00h, 16 more. The twelve lines are used up in column one, so none follow
  // the second heading.
  std::string log = logOf("TEST1 0 TO F\n");
  std::string expected = "work> TEST1 0 TO F\n** TEST 00 **\n";
  // hexByteText gives two digits and substr drops the first: 10 becomes "0A", then "A", then
  // "000A".
  for (int a = 0; a < 12; ++a) expected += "000" + hexByteText(static_cast<uint8_t>(a)).substr(1) + ": FF-00\n";
  expected += "** TEST FF **\n32 errors found\n";
  EXPECT_EQ(log, expected);

  onScreen("TEST1 0 TO F");
  EXPECT_EQ(text(28, 3, 50), "0000: FF-00  0001: FF-00  0002: FF-00  0003: FF-00");
  EXPECT_EQ(text(28, 5, 50), "0008: FF-00  0009: FF-00  000A: FF-00  000B: FF-00");
  // Each column counts all its errors, in decimal, not just those listed above.
  EXPECT_EQ(text(32, 8, 15), "16           16");
  EXPECT_EQ(row(24), "    32 errors found");
  EXPECT_EQ(platform::screenRow(), 25);
}

TEST_F(MemoryTest, TheTotalStopsAtItsLimit) {
  attachPodWithUserData();
  standIn.readOnly = true;
  // 01h equals none of the pattern bytes, so no address passes by chance.
  std::memset(standIn.data, 0x01, sizeof standIn.data);
  // Each of the five columns finds all 65536 bytes bad: far beyond the limit.
  std::string log = logOf("TEST 0 TO FFFF\n");
  EXPECT_NE(log.find("\n65534 errors found\n"), std::string::npos);
}

TEST_F(MemoryTest, EscapeEndsOnlyTheSectionUnderWay) {
  // The single ESC is used up by TEST1, so the later sections run to their end. An interrupted
  // section adds no errors, and the closing line still says passed.
  std::string log = logOf("TEST\n" + kEscape);
  EXPECT_EQ(log,
            "demo> TEST\n** TEST 00 **\nESC\n"
            "** TEST AA55 **\nOK\n** TEST 55AA **\nOK\n"
            "** TEST 13...F7 **\nOK\nMemory test passed\n");
  onScreen("TEST", kEscape);
  EXPECT_EQ(text(32, 8, 19), "ESC                ");
  EXPECT_EQ(text(5, 8, 5), "0000H") << "the progress cell stays where ESC came";
  EXPECT_EQ(text(32, 15, 15), "Ok           Ok");
  EXPECT_EQ(text(32, 22, 2), "Ok");
  onScreen("TEST2", kEscape);
  EXPECT_EQ(text(32, 15, 7), "ESC    ");
  EXPECT_EQ(text(32, 22, 2), "  ") << "TEST2 runs its own section only";
}

TEST_F(MemoryTest, RangesFromTheLine) {
  const struct {
    const char* line;
    const char* title;   // the range shown
    int firstWritten;    // -1: nothing visited
    int lastWritten;
  } cases[] = {
      {"TEST3 20 TO 2F", "0020 - 002F", 0x20, 0x2F},
      {"TEST3 20 LEN 10", "0020 - 002F", 0x20, 0x2F},
      {"TEST3 FFF8 LEN 20", "FFF8 - FFFF", 0xFFF8, 0xFFFF},
      {"TEST3 10 TO 5", "0010 - 0005", -1, -1},
      {"TEST3 20 LEN 0", "0020 - 001F", -1, -1},
      {"TEST3 0", "0000 - 0000", 0, 0},
      {"TEST3 100", "0100 - 0000", -1, -1},
      {"TEST3", "0000 - 0000", 0, 0},
      {"TEST 3 TO 4", "0003 - 0004", 3, 4},
  };
  for (const auto& c : cases) {
    korvel_test::startSession();
    // EEh is not among TEST3's patterns, and TEST3 runs last even for plain TEST, so any other
    // value marks a visited address.
    std::memset(target.dataMemory, 0xEE, sizeof target.dataMemory);
    onScreen(c.line);
    EXPECT_EQ(text(42, 1, 11), c.title) << c.line;
    int written = 0, first = -1, last = -1;
    for (int a = 0; a < 65536; ++a) {
      if (target.dataMemory[a] == 0xEE) continue;
      ++written;
      if (first < 0) first = a;
      last = a;
    }
    EXPECT_EQ(first, c.firstWritten) << c.line;
    EXPECT_EQ(last, c.lastWritten) << c.line;
    // For an empty range both are -1 and the formula would give 1, though nothing was written.
    if (first >= 0) {
      // Shows that there are no gaps: 20h to 2Fh must have changed exactly 16 bytes.
      EXPECT_EQ(written, last - first + 1) << c.line;
    }
    // An empty range finds nothing bad and so ends in Ok as well.
    EXPECT_EQ(text(32, 22, 2), "Ok") << c.line;
  }
}

TEST_F(MemoryTest, ABadLocationStopsTheTestAfterTheForm) {
  std::memset(target.dataMemory, 0xEE, sizeof target.dataMemory);
  EXPECT_EQ(logOf("TEST 0 TO 1X\nTEST 123456789\n"),
            "demo> TEST 0 TO 1X\n\nERROR 80: Syntax error\n"
            "demo> TEST 123456789\n\nERROR 80: Syntax error\n");
  // The error comes before any section has written, so the fill is still there.
  EXPECT_EQ(target.dataMemory[0], 0xEE);
}

}  // namespace
