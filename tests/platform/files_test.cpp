// The DOS view of the host file system.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/safe_files.h"
#include "support/session.h"

namespace {

// A fresh directory with a small tree in it, made the current directory:
//   Data.txt  noext  [1].txt  Sub/  Sub/Deep.Bin  Twin  TWIN
class DosFilesTest : public ::testing::Test {
 protected:
  // The relative names below land in the scratch directory because chdir comes first. The old
  // directory is saved before that, since TearDown has to go back to it.
  void SetUp() override {
    root = korvel_test::scratchDirectory("files");
    ASSERT_FALSE(root.empty());
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    previous = here;
    ASSERT_EQ(chdir(root.c_str()), 0);
    // Twin and TWIN differ in case alone, so this tree needs a host file system that tells cases
    // apart. On one that does not, the second name would reopen the first file and the listings
    // would come out one entry short.
    for (const char* name : {"Data.txt", "noext", "[1].txt", "Twin", "TWIN"}) std::ofstream(name) << "x";
    ASSERT_EQ(mkdir("Sub", 0755), 0);
    std::ofstream("Sub/Deep.Bin") << "xyz";
  }
  void TearDown() override {
    // Leave the tree before it is deleted, or the process would be left standing in a directory
    // that no longer exists.
    ASSERT_EQ(chdir(previous.c_str()), 0);
    std::string clean = "rm -rf '" + root + "'";
    ASSERT_EQ(std::system(clean.c_str()), 0);
  }
  // The root as a DOS name: drive prefix, backslashes, upper case.
  std::string dosRoot() const {
    // A root of /tmp/x becomes A:\TMP\X. Upper case destroys the host spelling, so such a name
    // resolves only if each component is looked up without regard to case.
    std::string name = "A:" + root;
    std::replace(name.begin(), name.end(), '/', '\\');
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
  }
  // Checks the outcome of the search as well as collecting the names. They keep the order
  // findFiles gave them, so a comparison with a list also tests the sorting.
  std::vector<std::string> names(std::string_view pattern, bool directories = false,
                                 platform::FindResult expected = platform::FindResult::Found) {
    std::vector<platform::DirectoryEntry> found;
    EXPECT_EQ(platform::findFiles(pattern, found, directories), expected) << pattern;
    std::vector<std::string> result;
    for (const auto& entry : found) result.push_back(entry.name);
    return result;
  }
  std::string root, previous;
};

TEST_F(DosFilesTest, NamesAreLookedUpWithoutRegardToCasePerComponent) {
  EXPECT_EQ(platform::hostPath("DATA.TXT"), "Data.txt");
  EXPECT_EQ(platform::hostPath("SUB\\DEEP.BIN"), "Sub/Deep.Bin");
  // The ".." is passed on to the host and not folded away, while the components around it take
  // their stored spelling.
  EXPECT_EQ(platform::hostPath("sub\\..\\data.txt"), "Sub/../Data.txt");
  // A new file keeps the name as given, in the matched directory.
  EXPECT_EQ(platform::hostPath("SUB\\NEW.BIN"), "Sub/NEW.BIN");
  EXPECT_EQ(platform::hostPath("NODIR\\NEW.BIN"), "NODIR/NEW.BIN");
  // An exact spelling wins; otherwise the choice does not depend on the directory order.
  EXPECT_EQ(platform::hostPath("Twin"), "Twin");
  // Neither file is spelled "twin", so both match equally well. TWIN is taken, which comes first
  // in byte order: 'W' is 0x57, 'w' is 0x77.
  EXPECT_EQ(platform::hostPath("twin"), "TWIN");
}

// A DOS name cannot end in blanks: blanks after it (a line typed with one
// too many) name the same file instead of a new host file "RUN.TXT ".
TEST_F(DosFilesTest, BlanksAfterTheNameAreNoPartOfIt) {
  EXPECT_EQ(platform::hostPath("DATA.TXT "), "Data.txt");
  EXPECT_EQ(platform::hostPath("SUB\\NEW.BIN   "), "Sub/NEW.BIN");
  EXPECT_EQ(names("DATA.* "), std::vector<std::string>{"Data.txt"});
}

TEST_F(DosFilesTest, DrivePrefixNamesTheRoot) {
  // Different drive letters lead to the same host root, with or without the backslash.
  EXPECT_EQ(platform::hostPath("A:"), "/");
  EXPECT_EQ(platform::hostPath("C:\\"), "/");
  EXPECT_EQ(platform::hostPath(dosRoot() + "\\SUB\\DEEP.BIN"), root + "/Sub/Deep.Bin");
  EXPECT_EQ(names(dosRoot() + "\\SUB\\*.*"), std::vector<std::string>{"Deep.Bin"});
}

TEST_F(DosFilesTest, WildcardsSelectFilesAndTellAMissingDirectoryFromNoMatch) {
  // The expected order is that of the bytes: capitals, then '[' (0x5B), then small letters. Sub is
  // left out unless directories are asked for.
  EXPECT_EQ(names("*.*"), (std::vector<std::string>{"Data.txt", "TWIN", "Twin", "[1].txt", "noext"}))
      << "DOS reads *.* as every name, with or without a dot";
  EXPECT_EQ(names("*.*", true),
            (std::vector<std::string>{"Data.txt", "Sub", "TWIN", "Twin", "[1].txt", "noext"}));
  EXPECT_EQ(names("*.TXT"), (std::vector<std::string>{"Data.txt", "[1].txt"}));
  EXPECT_EQ(names("D?TA.*"), std::vector<std::string>{"Data.txt"});
  EXPECT_EQ(names("[1].TXT"), std::vector<std::string>{"[1].txt"}) << "brackets are plain characters";
  EXPECT_EQ(names("SUB\\*.BIN"), std::vector<std::string>{"Deep.Bin"});
  // Nothing follows the last backslash, so there is no name to match. The directory itself exists,
  // which makes this NoMatch and not NoDirectory, even when directories are wanted.
  EXPECT_TRUE(names("SUB\\", true, platform::FindResult::NoMatch).empty()) << "a directory is no file name";
  EXPECT_TRUE(names("A:", true, platform::FindResult::NoMatch).empty());
  EXPECT_TRUE(names("*.XYZ", false, platform::FindResult::NoMatch).empty());
  EXPECT_TRUE(names("NOPE\\*.*", false, platform::FindResult::NoDirectory).empty());
  // Data.txt exists but is a file, and a file in the place of a directory counts as a missing
  // directory.
  EXPECT_TRUE(names("DATA.TXT\\*.*", false, platform::FindResult::NoDirectory).empty());
}

// A question mark takes exactly one character: in D?TA.* against DTA.X it uses up the T, and the
// next T then meets A. A star must be able to grow again after a partial match: A*B*C on ABBCBC
// fails at the first C, since text is left over, and succeeds at the last.
TEST(DosWildcards, StarAndQuestionMark) {
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.TXT", "data.txt", true}, {"*.TXT", "data.txt.bak", false}, {"D?TA.*", "DTA.X", false},
      {"A*B", "AXXB", true},       {"A*B", "AXXBC", false},          {"A*B*C", "ABBCBC", true},
      {"*A*", "bab", true},        {"**", "", true},                 {"?", "", false},
      {"FOO", "FOO.", false},      {"[1]", "1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::wildcardMatch(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

// The steps build on one another, because each successful change moves the whole process. TearDown
// can still get back afterwards, since getcwd gave it an absolute path.
TEST_F(DosFilesTest, ChangeDirectoryFollowsTheDosName) {
  EXPECT_TRUE(platform::changeDirectory("SUB"));
  EXPECT_EQ(platform::hostPath("DEEP.BIN"), "Deep.Bin");
  EXPECT_TRUE(platform::changeDirectory(".."));
  EXPECT_FALSE(platform::changeDirectory("NOPE"));
  EXPECT_FALSE(platform::changeDirectory("DATA.TXT"));
  EXPECT_TRUE(platform::changeDirectory("A:\\"));
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  EXPECT_EQ(std::string(here), "/");
}

}  // namespace

// A replacement keeps what writing the file in place would have given: the
// old file's permissions, and a symbolic link that stays a link to the file
// now replaced. Abandoned, it leaves the old file and nothing beside it.
TEST_F(DosFilesTest, AReplacementKeepsModeAndLinksAndCanBeAbandoned) {
  ASSERT_EQ(chmod("Data.txt", 0640), 0);
  ASSERT_EQ(symlink("Sub/Deep.Bin", "link"), 0);
  for (const char* name : {"Data.txt", "link"}) {
    platform::FileReplacement file;
    ASSERT_EQ(file.begin(name), platform::WriteStart::Ready) << name;
    std::fputs("new", file.file());
    EXPECT_TRUE(file.commit()) << name;
  }
  struct stat info;
  ASSERT_EQ(stat("Data.txt", &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  ASSERT_EQ(lstat("link", &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(korvel_test::readFile("Sub/Deep.Bin"), "new");
  {
    platform::FileReplacement file;
    ASSERT_EQ(file.begin("Sub/Deep.Bin"), platform::WriteStart::Ready);
    std::fputs("lost", file.file());
  }
  EXPECT_EQ(korvel_test::readFile("Sub/Deep.Bin"), "new");
  EXPECT_EQ(names("SUB\\*.*"), std::vector<std::string>{"Deep.Bin"});
  platform::FileReplacement directory;
  EXPECT_EQ(directory.begin("Sub"), platform::WriteStart::NotRegular);
}

// While writes are confined, LIST's log and every other write stays below
// the directory the confinement was taken in.
TEST_F(DosFilesTest, ConfinedWritesStayBelowTheirDirectory) {
  ASSERT_EQ(symlink("..", "up"), 0);
  platform::WriteConfinement confined;
  for (const char* name : {"/tmp/x", "Sub/../x", "up/x", "../x", "Sub/.."}) {
    platform::FileReplacement file;
    EXPECT_EQ(file.begin(name), platform::WriteStart::Outside) << name;
  }
  platform::FileReplacement inside, nowhere;
  EXPECT_EQ(inside.begin("Sub/x"), platform::WriteStart::Ready);
  // A directory that is not there is missing, not outside.
  EXPECT_EQ(nowhere.begin("NoDir/x"), platform::WriteStart::Failed);
}
