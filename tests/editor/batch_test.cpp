// Batch mode has no editor: the real program reads its input as a script, and
// each line is the command line as it stands.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/session.h"
#include "support/shell.h"

namespace {

// Runs the program on the input in a fresh directory; returns its standard output.
std::string runBatch(const std::string& input) {
  korvel_test::startSession();
  return korvel_test::runBatchIn(korvel_test::workDirectory(), input);
}

TEST(Batch, LinesMeanWhatTheySay) {
  std::string longLine = "zz" + std::string(128, 'x');
  std::string output = runBatch("de t\nExit\n" + longLine + "\r\nexit\nde u\n");
  EXPECT_EQ(output,
            "Please, wait. Execute KORVEL.INI\n"
            "ERROR 30: File error\n"
            // No completion: DE is not DEFINE.
            "demo> de t\n"
            "ERROR 80: Syntax error\n"
            // The EXIT test sees the line before it is upper-cased.
            "demo> Exit\n"
            "ERROR 80: Syntax error\n"
            // Cut at 122 characters, the carriage return dropped.
            "demo> " + longLine.substr(0, 74) + "\n" + longLine.substr(74, 48) + "\n" +
            "ERROR 80: Syntax error\n"
            "demo> exit\n");
}

// A transcript that cannot be written in full (here a file size limit
// stands for a full disk) ends the run with a failing exit status.
TEST(Batch, AnOutputThatCannotBeWrittenFailsTheRun) {
  korvel_test::startSession();
  const std::string& directory = korvel_test::workDirectory();
  korvel_test::writeFile(directory + "/input.txt", "DASM 0 LEN 100\n");
  std::string command = "cd '" + directory + "' && trap '' XFSZ && ulimit -f 1 && KORVEL_COM1=/nonexistent '" KORVEL_BINARY
                        "' < input.txt > out.txt 2> err.txt";
  int status = std::system(command.c_str());
  std::string errors = korvel_test::readFile(directory + "/err.txt");
  EXPECT_NE(status, 0);
  EXPECT_EQ(errors, "korvel: the output could not be written in full\n");
}

}  // namespace
