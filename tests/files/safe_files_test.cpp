// Files are written in full or not at all, only where the user meant, and a
// name is used as given or refused: the real program in scratch directories.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/session.h"
#include "support/shell.h"

namespace {

using korvel_test::readFile;
using korvel_test::runBatchIn;
using korvel_test::runCommand;
using korvel_test::shellQuote;
using korvel_test::writeFile;

namespace fs = std::filesystem;

// A scratch directory removed at the end of the test.
struct Scratch {
  std::string path = korvel_test::scratchDirectory("safe");
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

// A project directory beside the user's own files ("victim"), with a
// symbolic link "out" from the project to them: what korvel.ini must not reach.
struct ProjectBesideVictim : Scratch {
  std::string victim = path + "/victim";
  std::string project = path + "/proj";
  ProjectBesideVictim() {
    if (path.empty()) return;
    fs::create_directories(victim);
    fs::create_directories(project);
    fs::create_directory_symlink("../victim", project + "/out");
  }
};

// The names in a directory, dot files included (a temporary file left
// behind would be one).
std::vector<std::string> entries(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// An unpacked project directory whose korvel.ini tries to reach the user's
// files: by an absolute name, by "..", by a drive root, through a symbolic
// link, and by changing into a linked directory first. Each write is refused
// with a clear error on the screen although the script runs unseen; a
// write inside the project works; the user's own commands later are free.
TEST(StartupScript, WritesOnlyInsideItsDirectory) {
  const ProjectBesideVictim scratch;
  ASSERT_FALSE(scratch.path.empty());
  const std::string& victim = scratch.victim;
  const std::string& project = scratch.project;
  std::string dosVictim = "A:" + victim + "\\.profile";
  std::replace(dosVictim.begin(), dosVictim.end(), '/', '\\');
  const std::string lines[] = {
      "PUT /" + victim + "/.profile,:X",
      "PUT ..\\victim\\.profile,:X",
      "PUT OUT\\.profile,:X",
      "SAVE 0 TO 10 = " + dosVictim,
      "SAVE 0 TO 10 = ..\\victim\\.profile",
      "CHDIR OUT\nPUT .profile,:X",
  };
  for (const std::string& line : lines) {
    writeFile(victim + "/.profile", "keep me\n");
    writeFile(project + "/korvel.ini", "DEFINE :KORVEL\n" + line + "\nDEFINE :X\necho attacker line\n");
    std::string shown = runBatchIn(project, "R0\n");
    EXPECT_EQ(readFile(victim + "/.profile"), "keep me\n") << line;
    EXPECT_EQ(entries(victim), std::vector<std::string>{".profile"}) << line;
    EXPECT_NE(shown.find("ERROR 33: File error\nKORVEL.INI writes only inside its own directory, not to "),
              std::string::npos)
        << line << "\n" << shown;
  }
  writeFile(project + "/korvel.ini", "DEFINE :KORVEL\nPUT SUB.MAC,:X\nDEFINE :X\nR0=1\n");
  fs::create_directory(project + "/sub");
  std::string shown = runBatchIn(project, "PUT OUT\\LATER.MAC :X\n");
  EXPECT_EQ(shown.find("ERROR"), std::string::npos) << shown;
  EXPECT_EQ(readFile(project + "/SUB.MAC"), "DEFINE :X\nR0=1\n");
  EXPECT_EQ(readFile(victim + "/LATER.MAC"), "DEFINE :X\nR0=1\n");
}

// The serial output's file is written while a program runs, the coverage
// report after it: korvel.ini may no more tie the one to a file, a FIFO or
// a terminal outside its directory than write the other there.
TEST(StartupScript, TiesTheSerialOutputAndWritesReportsOnlyInsideItsDirectory) {
  const ProjectBesideVictim scratch;
  ASSERT_FALSE(scratch.path.empty());
  const std::string& victim = scratch.victim;
  const std::string& project = scratch.project;
  ASSERT_EQ(mkfifo((victim + "/line").c_str(), 0600), 0);
  // A reader on the FIFO, so that a writer could open it.
  const int reader = open((victim + "/line").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  for (const std::string& line : std::vector<std::string>{"UART OUT ..\\victim\\u.txt", "UART OUT OUT\\u.txt", "UART OUT ..\\victim\\line",
                                  "UART OUT OUT\\line", "UART OUT " + victim + "/line"}) {
    writeFile(project + "/korvel.ini", "DEFINE :KORVEL\n" + line + "\n");
    std::string shown = runBatchIn(project, "R0\n");
    EXPECT_NE(shown.find("ERROR 33: File error\nKORVEL.INI writes only inside its own directory, not to "),
              std::string::npos)
        << line << "\n" << shown;
    EXPECT_EQ(entries(victim), std::vector<std::string>{"line"}) << line;
  }
  close(reader);
  // The coverage report and its listing, written from a macro too.
  for (const char* name : {"..\\victim\\c.info", "OUT\\c.info"}) {
    writeFile(project + "/korvel.ini", std::string("DEFINE :KORVEL\nPROFILE ON\nSTEP\nCOVERAGE ") + name + "\n");
    std::string shown = runBatchIn(project, "R0\n");
    EXPECT_NE(shown.find("ERROR 33: File error\nKORVEL.INI writes only inside its own directory, not to "),
              std::string::npos)
        << name << "\n" << shown;
    EXPECT_EQ(entries(victim), std::vector<std::string>{"line"}) << name;
  }
  // Inside the project it works, and so does the user's own command later.
  writeFile(project + "/korvel.ini", "DEFINE :KORVEL\nUART OUT U.TXT\n");
  std::string shown = runBatchIn(project, "UART OUT OUT\\LATER.TXT\n");
  EXPECT_EQ(shown.find("ERROR"), std::string::npos) << shown;
  EXPECT_TRUE(fs::exists(project + "/U.TXT"));
  EXPECT_TRUE(fs::exists(victim + "/LATER.TXT"));
}

// SAVE, PUT and LIST on a name that is no regular file (a FIFO, a
// directory, a device) give a file error at once, and so do the readers.
TEST(SpecialFiles, AreRefusedWithoutWaiting) {
  Scratch scratch;
  ASSERT_EQ(mkfifo((scratch.path + "/P").c_str(), 0644), 0);
  fs::create_directory(scratch.path + "/SUB");
  writeFile(scratch.path + "/KEEP", "");
  const char* lines[] = {"SAVE 0 TO 10 = P", "PUT P MACRO",         "LIST P",     "LOADD P 0 TO 10",
                         "LOAD P",           "INCLUDE P",           "SAVE 0 TO 10 = SUB", "LIST SUB",
                         "SAVE 0 TO 10 = /dev/null", "LOADD /dev/zero 0 TO 10"};
  std::string input, expected = "Please, wait. Execute KORVEL.INI\nERROR 30: File error\n";
  for (const char* line : lines) {
    input += std::string(line) + "\n";
    expected += "demo> " + std::string(line) + "\nERROR 30: File error\n";
  }
  writeFile(scratch.path + "/input.txt", input);
  int status = -1;
  // A command that waits on the FIFO would hold the run until the timeout.
  std::string shown = runCommand("cd " + shellQuote(scratch.path) + " && KORVEL_COM1=/nonexistent timeout 20 " +
                                     shellQuote(KORVEL_BINARY) + " < input.txt",
                                 &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(shown, expected);
  // The recording of a run goes through the same door.
  writeFile(scratch.path + "/input.txt", "VCD P P1\n");
  shown = runCommand("cd " + shellQuote(scratch.path) + " && KORVEL_COM1=/nonexistent timeout 20 " +
                         shellQuote(KORVEL_BINARY) + " < input.txt",
                     &status);
  EXPECT_NE(shown.find("Cannot write P: not a regular file\nERROR 30: File error\n"), std::string::npos) << shown;
}

// A name is used whole or not at all: a NUL byte or another control
// character in it, or a name that the line's length limit cut short,
// reports 30h and creates nothing.
TEST(FileNames, TakenWholeOrRefused) {
  Scratch scratch;
  writeFile(scratch.path + "/KEEP", "");
  std::string longName = std::string(120, 'N') + ".OMF";
  using namespace std::string_literals;
  std::string input = "SAVE 0 TO 10 = A\0B.OMF\nLIST A\0B\nPUT A\0B MACRO\nLIST A\tB\nSAVE 0 TO 10 = "s +
                      longName + "\n";
  std::string shown = runBatchIn(scratch.path, input);
  size_t errors = 0;
  for (size_t at = shown.find("ERROR 30"); at != std::string::npos; at = shown.find("ERROR 30", at + 1)) ++errors;
  EXPECT_EQ(errors, 6u) << shown;  // the missing korvel.ini, then each line
  EXPECT_EQ(entries(scratch.path), (std::vector<std::string>{"KEEP", "input.txt"}));
  // A script line longer than a macro line keeps: the name at its end is cut.
  writeFile(scratch.path + "/korvel.ini",
            "DEFINE :KORVEL\nPUT " + std::string(80, 'M') + ".MAC,:KORVEL\nPUT WHOLE.MAC,:KORVEL\n");
  shown = runBatchIn(scratch.path, "");
  EXPECT_NE(shown.find("ERROR 30: File error"), std::string::npos) << shown;
  EXPECT_EQ(entries(scratch.path), (std::vector<std::string>{"KEEP", "input.txt", "korvel.ini"}));
}

// Under a file size limit a write fails like one on a full disk: SAVE
// reports 30h and the old file stays; the session lives on.
TEST(WriteFailures, AFileSizeLimitIsAnErrorNotTheEnd) {
  Scratch scratch;
  writeFile(scratch.path + "/BIG.OMF", "old");
  writeFile(scratch.path + "/input.txt", "SAVE 0 TO FFFF = BIG.OMF\nR0=5\nR0\n");
  int status = -1;
  std::string shown = runCommand("cd " + shellQuote(scratch.path) + " && ulimit -f 8 && KORVEL_COM1=/nonexistent " +
                                     shellQuote(KORVEL_BINARY) + " < input.txt",
                                 &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(shown.find("ERROR 30: File error\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("R0= 05H"), std::string::npos) << shown;
  EXPECT_EQ(readFile(scratch.path + "/BIG.OMF"), "old");
  EXPECT_EQ(entries(scratch.path), (std::vector<std::string>{"BIG.OMF", "input.txt"}));
}

// A reader that closes the pipe ends the session cleanly: exit status 1,
// not death by signal, and the log closed with whole lines.
TEST(WriteFailures, AClosedOutputPipeEndsTheSessionCleanly) {
  Scratch scratch;
  std::string input = "LIST S.LOG\n";
  for (int i = 0; i < 300; ++i) input += "R0\n";
  writeFile(scratch.path + "/input.txt", input);
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  close(pipeEnds[0]);  // nobody will read
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (chdir(scratch.path.c_str()) != 0) _exit(100);
    int in = open("input.txt", O_RDONLY);
    if (in < 0 || dup2(in, 0) < 0 || dup2(pipeEnds[1], 1) < 0) _exit(101);
    signal(SIGPIPE, SIG_DFL);  // as a shell leaves it
    setenv("KORVEL_COM1", "/nonexistent", 1);
    execl(KORVEL_BINARY, KORVEL_BINARY, static_cast<char*>(nullptr));
    _exit(102);
  }
  close(pipeEnds[1]);
  int result = 0;
  ASSERT_EQ(waitpid(child, &result, 0), child);
  ASSERT_TRUE(WIFEXITED(result)) << "ended by signal " << WTERMSIG(result);
  EXPECT_EQ(WEXITSTATUS(result), 1);
  std::string log = readFile(scratch.path + "/S.LOG");
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.substr(0, 9), "demo> R0\n");
  EXPECT_EQ(log.back(), '\n');
}

}  // namespace
