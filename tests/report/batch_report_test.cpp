// The reports from a CI job: the real program runs a script on a firmware
// built with sdcc and leaves the coverage tracefile, which genhtml turns
// into HTML, and the waveform, which GTKWave reads; a report that cannot be
// written fails the job without losing the run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/session.h"

namespace {

using korvel_test::readFile;
using korvel_test::workDirectory;
using korvel_test::writeFile;

constexpr char kFirmware[] = R"(#include <8051.h>

unsigned char result;

void done(void)
{
}

void classify(unsigned char value)
{
    if (value > 10)
        result = 1;
    else
        result = 2;
}

void main(void)
{
    classify(P1);
    P1_0 = 0;
    done();
    while (1)
        ;
}
)";

bool installed(const char* probe) { return std::system((std::string(probe) + " >/dev/null 2>&1").c_str()) == 0; }

int runKorvel(const std::string& arguments) {
  const std::string command = "cd '" + workDirectory() + "' && KORVEL_COM1=/nonexistent '" KORVEL_BINARY "' " +
                              arguments + " > transcript.txt 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ReportsInACiJob, CoverageAndWaveformFromAScript) {
  if (!installed("sdcc -v") || !installed("genhtml --version") || !installed("command -v vcd2fst")) {
    if (std::getenv("CI")) FAIL() << "sdcc, genhtml and vcd2fst are needed (Debian packages sdcc, lcov, gtkwave)";
    GTEST_SKIP() << "sdcc, lcov or gtkwave is not installed";
  }
  korvel_test::startSession();
  const std::string& directory = workDirectory();
  writeFile(directory + "/firmware.c", kFirmware);
  ASSERT_EQ(std::system(("cd '" + directory + "' && sdcc -mmcs51 --debug --iram-size 128 firmware.c >sdcc.out 2>&1").c_str()), 0)
      << readFile(directory + "/sdcc.out");
  // A report into a directory that is not there: a clear error, the job
  // fails, and the counts are still there for the next try.
  writeFile(directory + "/ci.txt",
            "PROFILE ON\nVCD WAVES.VCD P1 P1.0\nP1=05\nGO 0 TO .DONE\nCOVERAGE NOWHERE\\COVERAGE.INFO\n"
            "COVERAGE COVERAGE.INFO\nVCD OFF\n");
  EXPECT_EQ(runKorvel("--fail-on-error --max-cycles 1000000 --script ci.txt firmware.ihx"), 1);
  const std::string transcript = readFile(directory + "/transcript.txt");
  EXPECT_NE(transcript.find("Cannot write NOWHERE\\COVERAGE.INFO: No such file or directory"), std::string::npos)
      << transcript;
  EXPECT_NE(transcript.find("COVERAGE=COVERAGE.INFO  8 of 13 lines, 1 of 2 branches"), std::string::npos) << transcript;
  EXPECT_EQ(std::system(("cd '" + directory + "' && genhtml -q --branch-coverage -o coverage COVERAGE.INFO >genhtml.out 2>&1 && "
                         "vcd2fst WAVES.VCD waves.fst >vcd2fst.out 2>&1").c_str()),
            0)
      << readFile(directory + "/genhtml.out") << readFile(directory + "/vcd2fst.out");
  EXPECT_TRUE(std::filesystem::exists(directory + "/coverage/index.html"));
  // P1.0 went low once, when main cleared it.
  const std::string waves = readFile(directory + "/WAVES.VCD");
  EXPECT_NE(waves.find("$var wire 1 \" P1_0 $end"), std::string::npos) << waves;
  EXPECT_NE(waves.find("\n0\"\n"), std::string::npos) << waves;
}

}  // namespace
