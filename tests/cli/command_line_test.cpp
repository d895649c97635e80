// The Unix command line, run as a process: every option and every exit
// status.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

#include "files/intel_hex.h"
#include "support/session.h"
#include "support/shell.h"

namespace {

using korvel_test::readFile;
using korvel_test::runCommand;
using korvel_test::shellQuote;
using korvel_test::writeFile;

// Each test gets a scratch directory of its own, removed in TearDown. The program runs as a new
// process each time, so only files in that directory carry over between the runs of one test: a
// korvel.ini written once is there for every later run.
class CommandLineTest : public testing::Test {
 protected:
  void SetUp() override {
    directory = korvel_test::scratchDirectory("cli");
    // With an empty name the helpers would write to paths such as /input.txt in the root. A fatal
    // failure here keeps the test body from running.
    ASSERT_FALSE(directory.empty());
  }
  void TearDown() override { std::filesystem::remove_all(directory); }

  // Runs korvel with the arguments in the scratch directory, standard input
  // from input; standard output in the result, standard error in errors.
  std::string korvel(const std::string& arguments, const std::string& input, int& status) {
    writeFile(directory + "/input.txt", input);
    // The arguments go to the shell unquoted, so it splits them: "a.hex a.hex" arrives as two
    // arguments. The paths are quoted and stay whole. The variable in front of the program is set
    // for this one process only.
    std::string out = runCommand("cd " + shellQuote(directory) + " && KORVEL_COM1=/nonexistent " +
                                     shellQuote(KORVEL_BINARY) + " " + arguments + " < input.txt 2>errors.txt",
                                 &status);
    // The shell truncates errors.txt on every run, so errors holds the output of the last run
    // alone.
    errors = readFile(directory + "/errors.txt");
    return out;
  }

  // Writes a HEX file of one data record and the end record. The record's length is a single byte,
  // so bytes may hold at most 255.
  void writeHex(const std::string& name, uint16_t address, std::string_view bytes) {
    writeFile(directory + "/" + name,
              formatHexRecord(0, address, reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint8_t>(bytes.size())) +
                  "\n:00000001FF\n");
  }

  std::string directory;
  std::string errors;
};

TEST_F(CommandLineTest, HelpAndVersionPrintAndExitZero) {
  int status = -1;
  std::string help = korvel("--help", "", status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(help.find("Usage: korvel [OPTIONS] [file]"), std::string::npos) << help;
  for (const char* option : {"--version", "--chip NAME", "--script FILE", "--fail-on-error", "--max-cycles N"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
  // The line break and the two blanks tie each status to the start of a line of its own, so a
  // digit elsewhere in the help does not count.
  for (const char* line : {"\n  0  ", "\n  1  with --fail-on-error", "\n  2  ", "\n  3  with --max-cycles"})
    EXPECT_NE(help.find(line), std::string::npos) << line;
  EXPECT_EQ(korvel("-h", "", status), help);
  EXPECT_EQ(status, 0);

  std::string version = korvel("--version", "", status);
  EXPECT_EQ(status, 0);
  // regex_match must cover the whole output, so the version line with its line end is all that may
  // be printed.
  EXPECT_TRUE(std::regex_match(version, std::regex("korvel [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << version;
  EXPECT_EQ(errors, "");
}

TEST_F(CommandLineTest, BadUsageExitsTwoBeforeAnySession) {
  // The file exists, so "a.hex a.hex" can only fail for naming two files, not for a missing one.
  writeFile(directory + "/a.hex", ":00000001FF\n");
  for (const char* arguments : {"--bogus", "nosuch.hex", "a.hex a.hex", "--chip 8053", "--chip", "--max-cycles 0",
                                "--max-cycles -5", "--max-cycles 12x", "--max-cycles 99999999999999999999999",
                                "--script nosuch.txt", "."}) {
    SCOPED_TRACE(arguments);
    int status = -1;
    // Empty standard output shows that no session began: not even a prompt was printed.
    EXPECT_EQ(korvel(arguments, "", status), "");
    EXPECT_EQ(status, 2);
    EXPECT_NE(errors.find("Run with --help for more information."), std::string::npos) << errors;
  }
}

TEST_F(CommandLineTest, AFileIsLoadedAfterKorvelIniWithItsDebugFile) {
  // The two files overlap at 0100H to tell the order of loading. first.hex, loaded by korvel.ini,
  // puts AA at 0100H and 0101H; prog.hex then replaces only the first byte, so the dump reads BB
  // AA. The other order would give AA AA.
  writeHex("first.hex", 0x100, "\xAA\xAA");
  writeHex("prog.hex", 0x100, "\xBB");
  // The L record places main at 100 hex, which is where BR0=.MAIN must land. The command line
  // names only prog.hex; the debug file is found by the name they share.
  writeFile(directory + "/prog.cdb", "M:prog\nF:G$main$0_0$0({2}DF,SV:S),C,0,0,0,0,0\nL:G$main$0$0:100\n");
  writeFile(directory + "/korvel.ini", "DEFINE :KORVEL\nLOAD FIRST.HEX\nEM\n");
  int status = -1;
  std::string shown = korvel("prog.hex", "CDUMP 100 TO 101\nBR0=.MAIN\nBREAK\n", status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(shown.find("Please, wait...   Load code segment:   0101\n"
                       "Program symbols: 1 function, 0 variables, 0 C lines (prog.cdb)\n"),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("0100H:   BB AA "), std::string::npos) << shown;
  EXPECT_NE(shown.find("BR0=0100H main"), std::string::npos) << shown;
}

TEST_F(CommandLineTest, AScriptRunsAsPipedInputDoes) {
  const std::string script = "PC=123\nREGS\nDASM 0\nNOSUCH\n";
  writeFile(directory + "/session.txt", script);
  int piped = -1, named = -1;
  std::string fromPipe = korvel("", script, piped);
  // The script takes the place of standard input, which is left unread.
  std::string fromFile = korvel("--script session.txt", "EXIT\nPC=999\n", named);
  EXPECT_EQ(fromFile, fromPipe);
  EXPECT_EQ(named, 0);
  EXPECT_NE(fromFile.find("demo> NOSUCH\nERROR 80: Syntax error\n"), std::string::npos) << fromFile;
}

TEST_F(CommandLineTest, FailOnErrorCountsEveryErrorLineButAMissingKorvelIni) {
  struct Case {
    const char* arguments;
    const char* input;
    int status;
  } cases[] = {
      {"--fail-on-error", "PC=123\n", 0},      // no korvel.ini: its file test is no error of the session
      {"--fail-on-error", "PC=123\nNOSUCH\n", 1},
      {"--fail-on-error", "LOAD NOSUCH.HEX\nPC=1\n", 1},
      {"", "NOSUCH\n", 0},                     // without the option the status stays 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.arguments) + " / " + c.input);
    int status = -1;
    korvel(c.arguments, c.input, status);
    EXPECT_EQ(status, c.status);
  }
  // An error inside korvel.ini counts.
  writeFile(directory + "/korvel.ini", "DEFINE :KORVEL\nLOAD NOSUCH.HEX\nEM\n");
  int status = -1;
  korvel("--fail-on-error", "PC=1\n", status);
  EXPECT_EQ(status, 1);
}

TEST_F(CommandLineTest, MaxCyclesStopsARunThatNeverEndsWithStatusThree) {
  // The jump is two bytes long and its offset FE is -2, so it goes from 0002H back to 0000H.
  writeHex("loop.hex", 0, "\x80\xFE");  // SJMP to itself
  int status = -1;
  // SJMP takes 2 machine cycles, so 2500 jumps end exactly at 5000, shown as 5 ms. NOSUCH adds an
  // error to the same session, to show which status wins.
  std::string shown = korvel("--max-cycles 5000 --fail-on-error loop.hex", "GO 0\nNOSUCH\nPC\n", status);
  EXPECT_EQ(status, 3);  // before the error's 1
  // It stops at the first instruction that ends at or past the limit.
  EXPECT_NE(shown.find("\nStop at the run limit of 5000 machine cycles (--max-cycles)\n"
                       "Next command:  0000H   80FE    SJMP FE         Time=0s 5ms 0mks\n"),
            std::string::npos)
      << shown;
  // The session goes on after the stop, as after ESC.
  EXPECT_NE(shown.find("demo> PC\n"), std::string::npos) << shown;
  // 5001 is odd: after 2500 jumps the count is 5000, still below the limit, so one more jump runs
  // and the count ends at 5002, shown as 5ms 2mks.
  shown = korvel("--max-cycles 5001 loop.hex", "GO 0\n", status);
  EXPECT_NE(shown.find("Time=0s 5ms 2mks\n"), std::string::npos) << shown;
  // Each run has the limit anew: runs that end before it leave the status 0.
  writeHex("short.hex", 0, std::string("\x00\x00\x00\x80\xFE", 5));
  shown = korvel("--max-cycles 5000 short.hex", "GO 0 TO 3\nGO 0 TO 3\nSTEP 0\n", status);
  EXPECT_EQ(status, 0) << shown;
  EXPECT_EQ(shown.find("run limit"), std::string::npos);
}

TEST_F(CommandLineTest, ChipSelectsTheModelAfterKorvelIni) {
  writeFile(directory + "/korvel.ini", "DEFINE :KORVEL\nCHIP 8051\nEM\n");
  int status = -1;
  EXPECT_NE(korvel("--chip 8052", "CHIP\n", status).find("Chip model: 8052"), std::string::npos);
  EXPECT_NE(korvel("--chip core", "CHIP\n", status).find("Chip model: CORE"), std::string::npos);
  // Without the option the model is the one korvel.ini sets, which proves that the file ran and
  // that the option overrode it in the two runs before.
  EXPECT_NE(korvel("", "CHIP\n", status).find("Chip model: 8051"), std::string::npos);
  EXPECT_EQ(status, 0);
}

}  // namespace
