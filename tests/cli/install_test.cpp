// Where HELP finds its file, for the built program and for an installed
// one: `cmake --install` into a scratch prefix, then HELP from elsewhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/session.h"
#include "support/shell.h"

namespace {

namespace fs = std::filesystem;
using korvel_test::readFile;
using korvel_test::runCommand;
using korvel_test::shellQuote;
using korvel_test::writeFile;

constexpr char kGoTopic[] = "demo> HELP GO\nGO [addr [TO stop]]   runs the program";

// HELP GO by the program at path, run in directory.
std::string helpGo(const std::string& program, const std::string& directory) {
  writeFile(directory + "/input.txt", "HELP GO\n");
  return runCommand("cd " + shellQuote(directory) + " && KORVEL_COM1=/nonexistent " + shellQuote(program) +
                    " < input.txt 2>&1");
}

class HelpFile : public testing::Test {
 protected:
  void SetUp() override {
    scratch = korvel_test::scratchDirectory("install");
    ASSERT_FALSE(scratch.empty());
    elsewhere = scratch + "/elsewhere";
    fs::create_directory(elsewhere);
  }
  void TearDown() override { fs::remove_all(scratch); }
  std::string scratch, elsewhere;
};

TEST_F(HelpFile, TheBuiltProgramFindsTheCopyBesideIt) {
  EXPECT_TRUE(fs::is_regular_file(fs::path(KORVEL_BINARY).parent_path() / "HELP.TXT"));
  std::string shown = helpGo(KORVEL_BINARY, elsewhere);
  EXPECT_NE(shown.find(kGoTopic), std::string::npos) << shown;
  // The current directory's file comes first.
  writeFile(elsewhere + "/help.txt", "GO        go\nmy own words\n");
  shown = helpGo(KORVEL_BINARY, elsewhere);
  EXPECT_NE(shown.find("demo> HELP GO\nmy own words\n"), std::string::npos) << shown;
}

TEST_F(HelpFile, AnInstalledTreeHasEverythingAndFindsItsHelpFromAnywhere) {
  std::string build = fs::path(KORVEL_BINARY).parent_path().string();
  std::string prefix = scratch + "/prefix";
  int status = -1;
  std::string said = runCommand("cmake --install " + shellQuote(build) + " --prefix " + shellQuote(prefix) + " 2>&1", &status);
  ASSERT_EQ(status, 0) << said;
  for (const char* file : {"bin/korvel", "bin/korvel-pod", "share/korvel/HELP.TXT", "share/man/man1/korvel.1"})
    EXPECT_TRUE(fs::is_regular_file(prefix + "/" + file)) << file;
  EXPECT_EQ(readFile(prefix + "/share/man/man1/korvel.1").rfind(".TH KORVEL 1 ", 0), 0u);
  EXPECT_EQ(readFile(prefix + "/share/korvel/HELP.TXT"), readFile(std::string(KORVEL_SOURCE_DIR) + "/HELP.TXT"));

  std::string shown = helpGo(prefix + "/bin/korvel", elsewhere);
  EXPECT_NE(shown.find(kGoTopic), std::string::npos) << shown;
  // The tree can move: the help file is found from the program's place.
  fs::rename(prefix, scratch + "/moved");
  shown = helpGo(scratch + "/moved/bin/korvel", elsewhere);
  EXPECT_NE(shown.find(kGoTopic), std::string::npos) << shown;
}

}  // namespace
