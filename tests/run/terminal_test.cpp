// The real program in a real terminal (tmux): GO on an endless loop keeps
// running until ESC, and the screen afterwards shows where it stopped.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "support/session.h"
#include "support/shell.h"

namespace {

using korvel_test::runCommand;

// One tmux server of its own, so that parallel tests never meet.
class Terminal {
 public:
  Terminal() : tmux_("tmux -L korvel-run-" + std::to_string(getpid()) + " ") {
    runCommand(tmux_ + "new-session -d -s run -x 80 -y 25 'cd " + korvel_test::workDirectory() + " && " +
          KORVEL_BINARY + "'");
  }
  ~Terminal() { runCommand(tmux_ + "kill-server 2>/dev/null"); }
  void keys(const std::string& keys) { runCommand(tmux_ + "send-keys -t run " + keys); }
  std::string screen() { return runCommand(tmux_ + "capture-pane -p -t run"); }
  // Waits until the screen shows the text; false after the time-out.
  bool waitFor(const std::string& text, int countBefore = 0) {
    for (int i = 0; i < 1000; ++i) {
      if (count(screen(), text) > countBefore) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  static int count(const std::string& haystack, const std::string& needle) {
    int n = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
    return n;
  }

 private:
  std::string tmux_;
};

TEST(TerminalRun, EscapeStopsAnEndlessLoop) {
  ASSERT_EQ(std::system("command -v tmux >/dev/null"), 0) << "tmux is needed for this test";
  korvel_test::startSession();
  Terminal terminal;
  ASSERT_TRUE(terminal.waitFor("demo>")) << terminal.screen();
  terminal.keys("'FILL 100 TO 101=80,FE' Enter");
  ASSERT_TRUE(terminal.waitFor("demo>", 1)) << terminal.screen();
  terminal.keys("'GO 100' Enter");
  ASSERT_TRUE(terminal.waitFor("press ESC to stop")) << terminal.screen();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(terminal.screen().find("Next command"), std::string::npos) << "the loop should still run";

  terminal.keys("Escape");
  ASSERT_TRUE(terminal.waitFor("Abort with Escape")) << terminal.screen();
  ASSERT_TRUE(terminal.waitFor("demo>", 2)) << terminal.screen();
  std::string screen = terminal.screen();
  EXPECT_NE(screen.find("demo> GO 100\n"
                        "               0100H   80FE    SJMP FE\n"
                        "Abort with Escape\n"
                        "Next command:  0100H   80FE    SJMP FE         Time="),
            std::string::npos)
      << screen;
  EXPECT_EQ(screen.find("press ESC"), std::string::npos) << screen;

  // The prompt takes commands again.
  terminal.keys("'GO 100 TO 100' Enter");
  ASSERT_TRUE(terminal.waitFor("demo>", 3)) << terminal.screen();
  terminal.keys("EXIT Enter");
}

// Batch mode: the ESC byte arrives on the pipe while the loop runs.
TEST(BatchRun, AnEscapeByteLaterInThePipeStopsGo) {
  korvel_test::startSession();
  std::string transcript = runCommand("cd " + korvel_test::workDirectory() +
                                 " && (printf 'FILL 100 TO 101=80,FE\\nGO 100\\n'; sleep 0.5; "
                                 "printf '\\033TRACE\\n') | " + KORVEL_BINARY);
  EXPECT_NE(transcript.find("demo> GO 100\n"
                            "               0100H   80FE    SJMP FE\n"
                            "Abort with Escape\n"
                            "Next command:  0100H   80FE    SJMP FE         Time="),
            std::string::npos)
      << transcript;
  EXPECT_EQ(transcript.find("press ESC"), std::string::npos) << transcript;
  // The ESC was taken by GO; the line after it is a command of its own.
  EXPECT_NE(transcript.find("demo> TRACE\nTRACE=off"), std::string::npos) << transcript;
}

// Batch mode: with no ESC in the input an endless GO ends only by a kill;
// the transcript must still hold the session up to the run.
TEST(BatchRun, AKilledEndlessGoKeepsTheTranscript) {
  korvel_test::startSession();
  std::string transcript = runCommand("cd " + korvel_test::workDirectory() +
                                 " && printf 'TRACE\\nFILL 100 TO 101=80,FE\\nGO 100\\n' | timeout -s TERM 0.5 " +
                                 KORVEL_BINARY + "; true");
  EXPECT_NE(transcript.find("demo> TRACE\n"
                            "TRACE=off     R0   R1   ACC    PSW\n"
                            "demo> FILL 100 TO 101=80,FE\n"
                            "demo> GO 100\n"
                            "               0100H   80FE    SJMP FE\n"),
            std::string::npos)
      << transcript;
}

}  // namespace
