// COVERAGE: the profile's counts as an lcov tracefile that genhtml reads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "console/commands.h"
#include "console/handlers.h"
#include "exec/profile.h"
#include "run/program.h"
#include "support/session.h"

using korvel_test::output;
using korvel_test::readFile;
using korvel_test::workDirectory;
using run_test::placeCode;

namespace {

class CoverageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    korvel_test::startSession();
    // R0 counts 3, 2, 1; CJNE jumps but when A is 2, where SJMP jumps over
    // a JC that never runs; DJNZ loops.
    placeCode(0x0100, {0x78, 0x03,              // 0100 MOV R0,#03
                       0xE8,                    // 0102 MOV A,R0
                       0xB4, 0x02, 0x04,        // 0103 CJNE A,#02,010A
                       0x80, 0x02,              // 0106 SJMP 010A
                       0x40, 0x00,              // 0108 JC 010A
                       0xD8, 0xF6,              // 010A DJNZ R0,0102
                       0x00});                  // 010C NOP
  }
};

bool genhtmlAvailable() { return std::system("genhtml --version >/dev/null 2>&1") == 0; }

// Without a line table the tracefile's source is the disassembly of the
// code that ran, one instruction a line, written beside it.
TEST_F(CoverageTest, ByAddressWithBothOutcomesOfEveryConditionalJump) {
  output("PROFILE ON\nGO 100 TO 10C\n");
  EXPECT_EQ(output("COVERAGE COV.INFO\n"), "COVERAGE=COV.INFO  5 of 6 lines, 4 of 6 branches\n");
  const std::string listing = workDirectory() + "/COV.INFO.DASM";
  EXPECT_EQ(readFile(listing),
            "0100H   7803    MOV R0,#03\n"
            "0102H   E8      MOV A,R0\n"
            "0103H   B40204  CJNE A,#02,04\n"
            "0106H   8002    SJMP 02\n"
            "0108H   4000    JC 00\n"
            "010AH   D8F6    DJNZ R0,F6\n");
  EXPECT_EQ(readFile(workDirectory() + "/COV.INFO"),
            "TN:korvel\n"
            "SF:" + std::filesystem::canonical(listing).string() + "\n"
            "FNF:0\nFNH:0\n"
            "BRDA:3,0,0,2\nBRDA:3,0,1,1\n"
            "BRDA:5,0,0,-\nBRDA:5,0,1,-\n"
            "BRDA:6,0,0,2\nBRDA:6,0,1,1\n"
            "BRF:6\nBRH:4\n"
            "DA:1,1\nDA:2,3\nDA:3,3\nDA:4,1\nDA:5,0\nDA:6,3\n"
            "LF:6\nLH:5\n"
            "end_of_record\n");
  if (!genhtmlAvailable()) {
    if (std::getenv("CI")) FAIL() << "genhtml is needed for this test (Debian package lcov)";
    GTEST_SKIP() << "genhtml is not installed";
  }
  ASSERT_EQ(std::system("genhtml -q --branch-coverage -o html COV.INFO >genhtml.out 2>&1"), 0)
      << readFile(workDirectory() + "/genhtml.out");
  EXPECT_TRUE(std::filesystem::exists(workDirectory() + "/html/index.html"));
}

TEST_F(CoverageTest, AFileThatCannotBeWrittenLosesNoCounts) {
  output("PROFILE ON\nGO 100 TO 10C\n");
  EXPECT_EQ(output("COVERAGE NOWHERE\\COV.INFO\n"),
            "Cannot write NOWHERE\\COV.INFO.DASM: No such file or directory\nERROR 30: File error\n");
  // On a full disk nothing half-written stays behind.
  EXPECT_EQ(korvel_test::outputWithFileSizeLimit("COVERAGE FULL.INFO\n", 64),
            "Cannot write FULL.INFO.DASM: File too large\nERROR 30: File error\n");
  EXPECT_EQ(std::filesystem::directory_iterator(workDirectory()), std::filesystem::directory_iterator());
  EXPECT_EQ(profile.counts[0x0103].executions, 3u);
  EXPECT_EQ(output("COVERAGE COV.INFO\n"), "COVERAGE=COV.INFO  5 of 6 lines, 4 of 6 branches\n");
}

TEST_F(CoverageTest, BadForms) {
  for (const char* line : {"COVERAGE\n", "COVERAGE A.INFO B\n", "COVERAGEX A\n", "COVER A\n"})
    EXPECT_EQ(output(line), "ERROR 80: Syntax error\n") << line;
  // Nothing counted and no line table: no report to make.
  EXPECT_EQ(output("COVERAGE COV.INFO\n"), "Nothing has run with the profile on: PROFILE ON, then GO\n");
  EXPECT_FALSE(std::filesystem::exists(workDirectory() + "/COV.INFO"));
}

TEST(CoverageDispatch, TheWordReachesItsHandler) {
  const CommandRow* entry = findCommandRow("COVERAGE A");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->handler, handleCoverage);
  for (const char* line : {"COLOR", "CD 0", "CLS", "CHECK", "CHDIR X"})
    EXPECT_NE(findCommandRow(line)->handler, handleCoverage) << line;
}

}  // namespace
