#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/session.h"

TEST(Session, UnknownWordReportsSyntaxError) {
  korvel_test::startSession();
  EXPECT_EQ(korvel_test::output("FOO\n"), "ERROR 80: Syntax error\n");
}

// Every test runs in a process of its own: the session's work directory must
// go with the process, or each run of the suite leaves hundreds behind.
TEST(Session, WorkDirectoryGoesWithTheProcess) {
  if (const char* report = std::getenv("KORVEL_TEST_REPORT")) {
    // The child: report where the session ran.
    korvel_test::startSession();
    korvel_test::writeFile(report, korvel_test::workDirectory());
    return;
  }
  const std::string scratch = korvel_test::scratchDirectory("report");
  ASSERT_FALSE(scratch.empty());
  const std::string report = scratch + "/where";
  const std::string command = "TMPDIR='" + scratch + "' KORVEL_TEST_REPORT='" + report +
                              "' /proc/" + std::to_string(getpid()) +
                              "/exe --gtest_filter=Session.WorkDirectoryGoesWithTheProcess >/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0);
  const std::string used = korvel_test::readFile(report);
  EXPECT_EQ(used.rfind(scratch + "/korvel-test-", 0), 0u) << used;
  struct stat info;
  EXPECT_NE(stat(used.c_str(), &info), 0) << used << " is still there";
  std::filesystem::remove_all(scratch);
}
