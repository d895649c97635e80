// The real program in a real terminal (a tmux pane of 80 x 25) and behind
// a pipe. Each tmux test runs its own tmux server on a private socket, so
// tests can run in parallel and nothing touches the user's own sessions.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "support/session.h"
#include "support/shell.h"

namespace {

using korvel_test::haveTmux;
using korvel_test::runCommand;
using korvel_test::shellQuote;

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

std::string freshDirectory() { return korvel_test::scratchDirectory("terminal"); }

// One program run in its own tmux pane, started from an interactive shell
// as a user starts it, as the shell's job of its own. The shell records the
// terminal settings before and after the program, and the program's exit
// status (finish() types that part when the test left it out).
class TmuxSession {
 public:
  explicit TmuxSession(const std::string& name, bool finishLater = false) {
    static int counter = 0;
    directory = freshDirectory();
    socket = "korvel-" + name + "-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
    runCommand(tmux() + " new-session -d -s main -x 80 -y 25 " +
               shellQuote("env PS1='$ ' HISTFILE= bash --norc --noprofile -i"));
    waitForText("$", 5000);
    type("cd " + shellQuote(directory) + " && ulimit -c 0 && stty -g > before");
    std::string program = "sh -c 'echo $$ > pid; exec " KORVEL_BINARY "'";
    type(finishLater ? program : program + "; " + kFinish);
  }
  void finish() const { type(kFinish); }
  ~TmuxSession() {
    runCommand(tmux() + " kill-server 2>/dev/null");
    if (!directory.empty()) runCommand("rm -rf " + shellQuote(directory));
  }
  std::string tmux() const { return "tmux -f /dev/null -L " + socket; }
  std::string screen(bool colours = false) const {
    return runCommand(tmux() + " capture-pane -p " + (colours ? "-e " : "") + "-t main");
  }
  void sendKeys(const std::string& keys) const { runCommand(tmux() + " send-keys -t main " + keys); }
  // Types a line into the pane's shell.
  void type(const std::string& line) const {
    runCommand(tmux() + " send-keys -t main -l " + shellQuote(line));
    sendKeys("Enter");
  }
  // Polls the pane until the test holds, at most timeoutMs.
  bool waitFor(const std::function<bool(const std::string&)>& test, int timeoutMs = 10000) const {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
      if (test(screen())) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < end);
    return false;
  }
  bool waitForText(const std::string& text, int timeoutMs = 10000) const {
    return waitFor([&](const std::string& s) { return s.find(text) != std::string::npos; }, timeoutMs);
  }
  // The program is at the prompt when the start-up lines are through.
  bool waitForPrompt() const { return waitForText("ERROR 30: File error\ndemo>"); }
  bool terminalRestored() const {
    std::string before = readFile(directory + "/before"), after;
    for (int i = 0; i < 100 && (after = readFile(directory + "/after")).empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return !before.empty() && before == after;
  }
  pid_t programPid() const { return static_cast<pid_t>(std::atoi(readFile(directory + "/pid").c_str())); }

  std::string directory;
  std::string socket;

 private:
  static constexpr const char* kFinish = "echo korvel-rc=$?; stty -g > after";
};

TEST(RealTerminal, TitleThenPromptThenCommandsThenExitRestoresTheTerminal) {
  ASSERT_TRUE(haveTmux()) << "tmux is needed for the real-terminal tests";
  TmuxSession session("exit");
  ASSERT_TRUE(session.waitForText("8051", 5000)) << session.screen();
  std::string title = session.screen();
  EXPECT_NE(title.find("▓▓"), std::string::npos) << title;
  EXPECT_NE(title.find("Simulator and"), std::string::npos) << title;
  EXPECT_NE(session.screen(true).find("44m"), std::string::npos) << "blue background";

  ASSERT_TRUE(session.waitForPrompt()) << session.screen();
  EXPECT_NE(session.screen().find("Please, wait. Execute KORVEL.INI"), std::string::npos);
  session.sendKeys("'r1=34' Enter");
  session.sendKeys("REGS Enter");
  ASSERT_TRUE(session.waitForText("R1= 34H")) << session.screen();

  session.sendKeys("EXIT Enter");
  ASSERT_TRUE(session.waitForText("korvel-rc=0")) << session.screen();
  EXPECT_TRUE(session.terminalRestored());
  // The exit banner stays on the normal screen; the session's screen is gone.
  std::string after = session.screen();
  EXPECT_NE(after.find("Velde & Marsh Instrument Works"), std::string::npos) << after;
  EXPECT_NE(after.find("KORVEL"), std::string::npos) << after;
  EXPECT_NE(after.find("V 4.0"), std::string::npos) << after;
  EXPECT_EQ(after.find("demo>"), std::string::npos) << after;
}

TEST(RealTerminal, VDuringTheTitleShowsTheBuildDateAndIsConsumed) {
  ASSERT_TRUE(haveTmux());
  TmuxSession session("date");
  ASSERT_TRUE(session.waitForText("V.4.0", 5000)) << session.screen();
  session.sendKeys("V");
  ASSERT_TRUE(session.waitForText("1.06.91", 3000)) << session.screen();
  ASSERT_TRUE(session.waitForPrompt()) << session.screen();
  std::string screen = session.screen();
  EXPECT_NE(screen.find("ERROR 30: File error\ndemo>\n"), std::string::npos) << "nothing typed: " << screen;
  session.sendKeys("EXIT Enter");
  ASSERT_TRUE(session.waitForText("korvel-rc=0")) << session.screen();
}

TEST(RealTerminal, CursorFunctionKeysAndHistoryArriveAsPcKeys) {
  ASSERT_TRUE(haveTmux());
  TmuxSession session("keys");
  ASSERT_TRUE(session.waitForPrompt()) << session.screen();
  // A lone ESC clears the typed text; Left and Del correct the line; Up
  // brings it back; F10 is EXIT.
  session.sendKeys("FOO Escape");
  session.sendKeys("R1=56 Enter REGSX Left DC Enter");
  ASSERT_TRUE(session.waitForText("R1= 56H")) << session.screen();
  session.sendKeys("Up Enter");
  ASSERT_TRUE(session.waitFor([](const std::string& s) {
    size_t first = s.find("R1= 56H");
    return first != std::string::npos && s.find("R1= 56H", first + 1) != std::string::npos;
  })) << session.screen();
  EXPECT_EQ(session.screen().find("ERROR 80"), std::string::npos) << session.screen();
  session.sendKeys("F10");
  ASSERT_TRUE(session.waitForText("korvel-rc=0")) << session.screen();
  EXPECT_TRUE(session.terminalRestored());
}

TEST(RealTerminal, EscapeDuringTheSpeedSearchStopsItBeforeTheNextSpeed) {
  ASSERT_TRUE(haveTmux());
  // A line held open here that never answers; the pane's program takes it
  // from the environment the tmux server inherits.
  struct SilentLine {
    int end = posix_openpt(O_RDWR | O_NOCTTY);
    ~SilentLine() {
      unsetenv("KORVEL_COM1");
      if (end >= 0) close(end);
    }
  } line;
  ASSERT_GE(line.end, 0);
  ASSERT_EQ(grantpt(line.end), 0);
  ASSERT_EQ(unlockpt(line.end), 0);
  setenv("KORVEL_COM1", ptsname(line.end), 1);
  TmuxSession session("baud-escape");
  ASSERT_TRUE(session.waitForPrompt()) << session.screen();
  session.sendKeys("'BAUD AUTO' Enter");
  ASSERT_TRUE(session.waitForText("BAUD 1200")) << session.screen();
  // The search asks for a key once per speed, long after the ESC came.
  session.sendKeys("Escape");
  ASSERT_TRUE(session.waitForText("ERROR 01: Serial link error\ndemo>", 30000)) << session.screen();
  EXPECT_EQ(session.screen().find("BAUD 2400"), std::string::npos) << session.screen();
  session.sendKeys("EXIT Enter");
  ASSERT_TRUE(session.waitForText("korvel-rc=0")) << session.screen();
}

TEST(RealTerminal, CtrlCEndsCleanlyWithExitCodeZero) {
  ASSERT_TRUE(haveTmux());
  for (bool duringTitle : {true, false}) {
    TmuxSession session(duringTitle ? "ctrlc-title" : "ctrlc-prompt");
    if (duringTitle)
      ASSERT_TRUE(session.waitForText("8051", 5000)) << session.screen();
    else
      ASSERT_TRUE(session.waitForPrompt()) << session.screen();
    session.sendKeys("C-c");
    ASSERT_TRUE(session.waitForText("korvel-rc=0")) << session.screen();
    EXPECT_TRUE(session.terminalRestored()) << duringTitle;
  }
}

TEST(RealTerminal, EndingSignalsRestoreTheTerminal) {
  ASSERT_TRUE(haveTmux());
  for (int signalNumber : {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV}) {
    TmuxSession session("signal" + std::to_string(signalNumber));
    ASSERT_TRUE(session.waitForPrompt()) << session.screen();
    pid_t program = session.programPid();
    ASSERT_GT(program, 1);
    ASSERT_EQ(kill(program, signalNumber), 0);
    ASSERT_TRUE(session.waitForText("korvel-rc=" + std::to_string(128 + signalNumber))) << session.screen();
    EXPECT_TRUE(session.terminalRestored()) << signalNumber;
  }
}

TEST(RealTerminal, CtrlZGivesTheShellItsTerminalAndFgRedraws) {
  ASSERT_TRUE(haveTmux());
  TmuxSession session("suspend", true);
  ASSERT_TRUE(session.waitForPrompt()) << session.screen();
  session.sendKeys("REGS Enter");
  ASSERT_TRUE(session.waitForText("BANK 00")) << session.screen();
  session.sendKeys("C-z");
  ASSERT_TRUE(session.waitForText("Stopped")) << session.screen();
  EXPECT_EQ(session.screen().find("BANK 00"), std::string::npos) << "the shell's screen is back";
  session.sendKeys("fg Enter");
  ASSERT_TRUE(session.waitForText("BANK 00")) << "the picture is drawn again: " << session.screen();
  session.sendKeys("R1=77 Enter REGS Enter");
  ASSERT_TRUE(session.waitForText("R1= 77H")) << "raw mode is back: " << session.screen();
  session.sendKeys("EXIT Enter");
  // Typed only once the shell has its terminal back: keys typed into the
  // program's last moments are discarded with its raw mode.
  ASSERT_TRUE(session.waitForText("V 4.0\n$")) << session.screen();
  session.finish();
  ASSERT_TRUE(session.waitForText("korvel-rc=0")) << session.screen();
  EXPECT_TRUE(session.terminalRestored());
}

TEST(RealTerminal, ANarrowTerminalShowsANoteAShortOneItsRows) {
  ASSERT_TRUE(haveTmux());
  TmuxSession session("small");
  ASSERT_TRUE(session.waitForPrompt()) << session.screen();
  session.sendKeys("REGS Enter");
  ASSERT_TRUE(session.waitForText("BANK 00")) << session.screen();
  runCommand(session.tmux() + " resize-window -t main -x 60 -y 20");
  ASSERT_TRUE(session.waitForText("KORVEL needs 80 x 25;\nthis terminal is 60 x 20.")) << session.screen();
  EXPECT_EQ(session.screen().find("BANK 00"), std::string::npos) << session.screen();
  session.sendKeys("R1=12 Enter");  // typed blind, still taken
  runCommand(session.tmux() + " resize-window -t main -x 80 -y 25");
  ASSERT_TRUE(session.waitForText("BANK 00")) << "the picture is back: " << session.screen();
  EXPECT_EQ(session.screen().find("needs 80 x 25"), std::string::npos) << session.screen();
  session.sendKeys("REGS Enter");
  ASSERT_TRUE(session.waitForText("R1= 12H")) << session.screen();
  // One row short: the 24 rows that hold the cursor, here the top ones
  // (AShortTerminalKeepsThePromptInView has the bottom ones).
  runCommand(session.tmux() + " resize-window -t main -x 80 -y 24");
  ASSERT_TRUE(session.waitFor([](const std::string& s) {
    return s.find("needs 80") == std::string::npos && s.rfind("Please, wait", 0) == 0 &&
           s.find("R1= 12H") != std::string::npos;
  })) << session.screen();
  session.sendKeys("ACC Enter");
  ASSERT_TRUE(session.waitForText("ACC= 00H\ndemo>")) << session.screen();
  session.sendKeys("EXIT Enter");
  ASSERT_TRUE(session.waitForText("korvel-rc=0")) << session.screen();
  EXPECT_TRUE(session.terminalRestored());
}

// A terminal with fewer rows shows the rows that hold the cursor: the top
// ones at the start, where the prompt stands, the bottom ones once output
// has reached them.
TEST(RealTerminal, AShortTerminalKeepsThePromptInView) {
  ASSERT_TRUE(haveTmux());
  TmuxSession session("short");
  runCommand(session.tmux() + " resize-window -t main -x 80 -y 20");
  ASSERT_TRUE(session.waitForPrompt()) << session.screen();
  session.sendKeys("IBYTE Enter IBYTE Enter IBYTE Enter");
  ASSERT_TRUE(session.waitFor([](const std::string& s) {
    return s.find("Please, wait") == std::string::npos && s.size() > 7 && s.compare(s.size() - 7, 7, "\ndemo>\n") == 0;
  })) << session.screen();
  session.sendKeys("EXIT Enter");
  ASSERT_TRUE(session.waitForText("korvel-rc=0")) << session.screen();
}

// Batch mode: a pipe in, the plain transcript out.
std::string runBatch(const std::string& input, int& status) {
  std::string directory = freshDirectory();
  std::string output = runCommand("cd " + shellQuote(directory) + " && printf " + shellQuote(input) + " | " +
                                      KORVEL_BINARY,
                                  &status);
  runCommand("rm -rf " + shellQuote(directory));
  return output;
}

TEST(BatchMode, PipeGivesAPlainTranscriptAndExitCodeZero) {
  const char* kTranscript =
      "Please, wait. Execute KORVEL.INI\n"
      "ERROR 30: File error\n"
      "demo> R1=12\n"
      "demo> REGS\n"
      "BANK 00   R0= 00H R1= 12H R2= 00H R3= 00H R4= 00H R5= 00H R6= 00H R7= 00H\n";
  const struct {
    const char* name;
    const char* input;
    std::string transcript;
  } cases[] = {
      {"EXIT ends it", "R1=12\\nREGS\\nEXIT\\n", std::string(kTranscript) + "demo> EXIT\n"},
      {"the end of input acts as EXIT", "R1=12\\nREGS\\n", kTranscript},
      {"a last line without a line feed still runs", "R1=12\\nREGS", kTranscript},
      // Characters of the script as UTF-8 become the PC's own, as typed
      // ones do; a byte that is no UTF-8 (octal 202, the PC's é) stays as it is.
      {"UTF-8 in, PC characters inside", "PBYTE 0 TO 2 = '\u00e9\u2593\\202'\\nDDUMP 0 LEN 3\\n",
       "Please, wait. Execute KORVEL.INI\n"
       "ERROR 30: File error\n"
       "demo> PBYTE 0 TO 2 = '\u00e9\u2593\u00e9'\n"
       "demo> DDUMP 0 LEN 3\n"
       "0000H:   82 B2 82" + std::string(46, ' ') + "\u00e9\u2593\u00e9\n"},
  };
  for (const auto& c : cases) {
    int status = -1;
    auto start = std::chrono::steady_clock::now();
    std::string output = runBatch(c.input, status);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(status, 0) << c.name;
    EXPECT_EQ(output, c.transcript) << c.name;
    EXPECT_EQ(output.find('\x1b'), std::string::npos) << c.name << ": no escape sequences";
    // Reported, not asserted: batch runs skip the title and banner waits.
    std::printf("[ batch run ] %s: %.3f s\n", c.name, seconds);
  }
}

// A program that drives KORVEL over a pipe, line by line, sees the answer to
// each line while it waits with the next one: what stands above the prompt
// reaches standard output before KORVEL waits for more input.
TEST(BatchMode, APipeThatWaitsGetsTheOutputSoFar) {
  std::string directory = freshDirectory();
  int toProgram[2], fromProgram[2];
  ASSERT_EQ(pipe(toProgram), 0);
  ASSERT_EQ(pipe(fromProgram), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(toProgram[0], STDIN_FILENO);
    dup2(fromProgram[1], STDOUT_FILENO);
    close(toProgram[1]);
    close(fromProgram[0]);
    if (chdir(directory.c_str()) != 0) _exit(127);
    execl(KORVEL_BINARY, KORVEL_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(toProgram[0]);
  close(fromProgram[1]);
  const std::string lines = "R1=12\nREGS\n";
  ASSERT_EQ(write(toProgram[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  fcntl(fromProgram[0], F_SETFL, O_NONBLOCK);
  std::string output;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (output.find("R1= 12H") == std::string::npos && std::chrono::steady_clock::now() < end) {
    char buffer[512];
    ssize_t got = read(fromProgram[0], buffer, sizeof buffer);
    if (got > 0)
      output.append(buffer, static_cast<size_t>(got));
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_NE(output.find("demo> REGS\nBANK 00   R0= 00H R1= 12H"), std::string::npos)
      << "before EXIT the pipe held: " << output;
  close(toProgram[1]);  // the end of input ends the session
  int status = -1;
  waitpid(child, &status, 0);
  close(fromProgram[0]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  runCommand("rm -rf " + shellQuote(directory));
}

}  // namespace
