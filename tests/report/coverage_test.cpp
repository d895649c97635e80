// COVERAGE: the profile's counts as an lcov tracefile that genhtml reads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "console/commands.h"
#include "console/handlers.h"
#include "console/output.h"
#include "exec/profile.h"
#include "program/program_symbols.h"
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

// A macro line has lost its blanks: the name still follows the word.
TEST_F(CoverageTest, WritesFromAMacro) {
  output("PROFILE ON\nGO 100 TO 10C\nDEFINE :REPORT\nCOVERAGE MAC.INFO\nEM\n");
  EXPECT_EQ(output(":REPORT\n"), "COVERAGE=MAC.INFO  5 of 6 lines, 4 of 6 branches\n");
  EXPECT_TRUE(std::filesystem::exists(workDirectory() + "/MAC.INFO"));
  EXPECT_TRUE(std::filesystem::exists(workDirectory() + "/MAC.INFO.DASM"));
}

TEST_F(CoverageTest, BadForms) {
  for (const char* line : {"COVERAGE\n", "COVERAGE A.INFO B\n", "COVERAGEX A\n", "COVER A\n"})
    EXPECT_EQ(output(line), "ERROR 80: Syntax error\n") << line;
  // Nothing counted and no line table: no report to make.
  EXPECT_EQ(output("COVERAGE COV.INFO\n"), "Nothing has run with the profile on: PROFILE ON, then GO\n");
  EXPECT_FALSE(std::filesystem::exists(workDirectory() + "/COV.INFO"));
}

bool sdccAvailable() { return std::system("sdcc -v >/dev/null 2>&1") == 0; }

// A C program whose input (port 1) decides a branch: with P1 = 5 the
// value is never above 10, and line 9 never runs.
constexpr char kClassify[] = R"(#include <8051.h>

unsigned char result;
unsigned char count;

void classify(unsigned char value)
{
    if (value > 10)
        result = 1;
    else
        result = 2;
    count++;
}

void main(void)
{
    unsigned char i;
    for (i = 0; i < 3; i++)
        classify(P1);
    while (1)
        ;
}
)";

// The lines and branches of a C program through its line table, and
// genhtml's report of them.
TEST(CoverageOfC, LinesAndBranchesOfAnSdccProgram) {
  if (!sdccAvailable() || !genhtmlAvailable()) {
    if (std::getenv("CI")) FAIL() << "sdcc and genhtml are needed for this test (Debian packages sdcc, lcov)";
    GTEST_SKIP() << "sdcc or genhtml is not installed";
  }
  korvel_test::startSession();
  korvel_test::writeFile(workDirectory() + "/prog.c", kClassify);
  ASSERT_EQ(std::system("sdcc -mmcs51 --debug --iram-size 128 prog.c >sdcc.out 2>&1"), 0)
      << readFile(workDirectory() + "/sdcc.out");
  // Run to the endless loop of line 20.
  output("LOAD PROG.IHX\n");
  const std::vector<AddressRange> loop = addressesOfLine("prog.c", 20);
  ASSERT_EQ(loop.size(), 1u);
  output("PROFILE ON\nP1=5\nGO 0 TO " + hexWordText(loop[0].first) + "\n");
  EXPECT_EQ(output("COVERAGE PROG.INFO\n"), "COVERAGE=PROG.INFO  8 of 11 lines, 5 of 6 branches\n");
  const std::string tracefile = readFile(workDirectory() + "/PROG.INFO");
  const std::string head = "TN:korvel\nSF:" + std::filesystem::canonical(workDirectory() + "/prog.c").string() + "\n";
  EXPECT_EQ(tracefile.substr(0, head.size()), head);
  // Three calls; the test at line 8 jumps every time (to the else), so line
  // 9 has 0 and its branch not taken 0; the for loop's CJNE and JC decide
  // twice one way and once the other.
  for (const char* record : {"FN:6,classify\n", "FN:15,main\n", "FNDA:3,classify\n", "FNDA:1,main\n",
                             "DA:8,3\n", "DA:9,0\n", "DA:11,3\n", "DA:12,3\n", "DA:19,3\n", "DA:20,0\n",
                             "BRDA:8,0,0,3\nBRDA:8,0,1,0\n", "BRDA:18,0,0,2\nBRDA:18,0,1,1\n",
                             "LF:11\nLH:8\nend_of_record\n"})
    EXPECT_NE(tracefile.find(record), std::string::npos) << record << tracefile;
  // The function's head shares its first statement's code, not its branch.
  EXPECT_EQ(tracefile.find("BRDA:6,"), std::string::npos) << tracefile;
  ASSERT_EQ(std::system("genhtml -q --branch-coverage -o html PROG.INFO >genhtml.out 2>&1"), 0)
      << readFile(workDirectory() + "/genhtml.out");
  EXPECT_NE(readFile(workDirectory() + "/html/index.html").find("72.7 %"), std::string::npos);
}

TEST(CoverageDispatch, TheWordReachesItsHandler) {
  const CommandRow* entry = findCommandRow("COVERAGE A");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->handler, handleCoverage);
  for (const char* line : {"COLOR", "CD 0", "CLS", "CHECK", "CHDIR X"})
    EXPECT_NE(findCommandRow(line)->handler, handleCoverage) << line;
}

}  // namespace
