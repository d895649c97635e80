// A script whose GO never meets a breakpoint: the transcript written so far
// must already hold everything before the run, since such a run often ends
// only when the process is killed.
#include <gtest/gtest.h>

#include <string>

#include "support/session.h"
#include "support/shell.h"

namespace {

TEST(BatchTranscript, EverythingBeforeAnEndlessRunIsWrittenWhileItRuns) {
  korvel_test::startSession();
  const std::string& dir = korvel_test::workDirectory();
  korvel_test::runCommand("cd " + dir + " && (printf 'FILL 100 TO 101=80,FE\\nREGS\\nGO 100\\n'; sleep 0.5; "
                          "cat out.txt > during.txt; printf '\\033EXIT\\n') | " KORVEL_BINARY " > out.txt");
  std::string during = korvel_test::readFile(dir + "/during.txt");
  EXPECT_NE(during.find("demo> REGS\nBANK 00"), std::string::npos) << during;
  EXPECT_NE(during.find("demo> GO 100\n               0100H   80FE    SJMP FE\n"), std::string::npos) << during;

  std::string after = korvel_test::readFile(dir + "/out.txt");
  EXPECT_NE(after.find("demo> GO 100\n"
                       "               0100H   80FE    SJMP FE\n"
                       "Abort with Escape\n"),
            std::string::npos)
      << after;
  size_t first = after.find("demo> REGS");
  EXPECT_EQ(after.find("demo> REGS", first + 1), std::string::npos) << "each line once:\n" << after;
}

}  // namespace
