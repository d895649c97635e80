// The real program in a real terminal: keys go in through tmux send-keys,
// which writes what a terminal writes for them, and the screen comes back
// with capture-pane. This covers the key decoding of the terminal back end
// together with the editor.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/session.h"
#include "support/shell.h"

namespace {

using korvel_test::runCommand;

// One program in one tmux session of 80 x 25, on a tmux server of its own
// (its socket in the test's directory, no configuration file), so that runs
// in parallel do not meet and the user's tmux settings play no part.
class Terminal : public ::testing::Test {
 protected:
  void SetUp() override {
    // A missing tmux fails the test rather than skipping it: a skip would
    // pass in silence and leave the key decoding of real terminals untested.
    ASSERT_TRUE(korvel_test::haveTmux()) << "tmux is needed for the real-terminal tests";
    directory_ = korvel_test::scratchDirectory("tmux");
    ASSERT_FALSE(directory_.empty());
    tmux_ = "tmux -f /dev/null -S '" + directory_ + "/tmux.socket'";
    std::string start = tmux_ + " new-session -d -s main -x 80 -y 25 \"cd '" + directory_ +
                        "' && KORVEL_COM1=/nonexistent exec '" KORVEL_BINARY "'\"";
    ASSERT_EQ(std::system(start.c_str()), 0);
    started_ = true;
    // Keys sent during the title screen would only shorten it.
    ASSERT_TRUE(waitFor([](const std::vector<std::string>& rows) {
      for (const std::string& row : rows)
        if (row == "demo>") return true;
      return false;
    })) << screenText();
  }
  void TearDown() override {
    if (started_) std::system((tmux_ + " kill-server 2>/dev/null").c_str());
    if (!directory_.empty()) std::system(("rm -rf '" + directory_ + "'").c_str());
  }

  // Named keys (Left, DC, F6, Enter, ...) as tmux knows them.
  void keys(const std::string& names) { std::system((tmux_ + " send-keys -t main " + names).c_str()); }
  // Bytes as a terminal writes them, in hex ("1b 5b 44").
  void bytes(const std::string& hex) { std::system((tmux_ + " send-keys -t main -H " + hex).c_str()); }
  // Text typed as it stands.
  void type(const std::string& text) { std::system((tmux_ + " send-keys -t main -l '" + text + "'").c_str()); }

  std::vector<std::string> screenRows() {
    std::istringstream in(runCommand(tmux_ + " capture-pane -p -t main 2>/dev/null"));
    std::vector<std::string> rows;
    std::string row;
    while (std::getline(in, row)) {
      row.erase(row.find_last_not_of(' ') + 1);
      rows.push_back(row);
    }
    return rows;
  }
  std::string screenText() {
    std::string text;
    for (const std::string& row : screenRows()) text += row + "\n";
    return text;
  }
  // Polls the screen until the condition holds, for at most ten seconds.
  bool waitFor(const std::function<bool(const std::vector<std::string>&)>& condition) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (condition(screenRows())) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // Waits for a row that reads exactly so, followed by the given rows.
  bool waitForRows(const std::vector<std::string>& expected) {
    return waitFor([&](const std::vector<std::string>& rows) {
      for (size_t i = 0; i + expected.size() <= rows.size(); ++i) {
        bool all = true;
        for (size_t k = 0; k < expected.size() && all; ++k) all = rows[i + k] == expected[k];
        if (all) return true;
      }
      return false;
    });
  }
  bool sessionGone() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (std::system((tmux_ + " has-session -t main 2>/dev/null").c_str()) != 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  std::string tmux_, directory_;
  bool started_ = false;
};

const char kSyntaxError[] = "ERROR 80: Syntax error";

TEST_F(Terminal, ArrowsMoveAndTypingOvertypes) {
  type("abcd");
  keys("Left Left");
  type("x");
  keys("Right Right Left");
  type("y");
  keys("Enter");
  EXPECT_TRUE(waitForRows({"demo> ABXY", kSyntaxError, "demo>"})) << screenText();
}

TEST_F(Terminal, DelInsEndAndBackspace) {
  type("abcd");
  keys("Left Left Left DC IC");
  type("y");
  keys("End");
  type("ef");
  keys("BSpace Enter");
  EXPECT_TRUE(waitForRows({"demo> AYCDE", kSyntaxError})) << screenText();
}

TEST_F(Terminal, UpAndDownRecallTheHistory) {
  type("zz1");
  keys("Enter");
  ASSERT_TRUE(waitForRows({"demo> ZZ1", kSyntaxError})) << screenText();
  type("zz2");
  keys("Enter");
  ASSERT_TRUE(waitForRows({"demo> ZZ2", kSyntaxError})) << screenText();
  keys("Up Up Enter");
  ASSERT_TRUE(waitForRows({"demo> ZZ1", kSyntaxError, "demo>"})) << screenText();
  keys("Up Up Up Down Enter");  // ZZ1 (the repeat), ZZ2, ZZ1, then one newer again
  EXPECT_TRUE(waitForRows({"demo> ZZ1", kSyntaxError, "demo> ZZ2", kSyntaxError, "demo>"})) << screenText();
}

TEST_F(Terminal, CompletionOnTheBlank) {
  type("dd 1");
  keys("Enter");
  EXPECT_TRUE(waitForRows({"demo> DDUMP 1"})) << screenText();
}

TEST_F(Terminal, FunctionKeysRunTheirCommands) {
  type("abc");
  keys("F6");
  EXPECT_TRUE(waitForRows({"demo> DASM PC LEN 6"})) << screenText();
  keys("F9");
  EXPECT_TRUE(waitForRows({"demo> TIME"})) << screenText();
  // Held with Shift, Ctrl or Alt a function key is another key, which the
  // prompt ignores: these do not end the program.
  keys("S-F10 C-F10 M-F10 S-F3");
  type("zz");
  keys("Enter");
  EXPECT_TRUE(waitForRows({"demo> ZZ", kSyntaxError})) << screenText();
  keys("F10");
  EXPECT_TRUE(sessionGone()) << screenText();
}

// The "ERR>" question reads a whole line with a plain echo; Backspace takes a
// reply that ran on into the next row back over the row end.
TEST_F(Terminal, LineInputBackspaceCrossesTheRowEnd) {
  type("de t");
  keys("Enter");
  type("zz");
  keys("Enter Escape");
  type(":t");
  keys("Enter");
  ASSERT_TRUE(waitForRows({"ZZ", "ERR>"})) << screenText();
  type(std::string(80, 'k'));
  ASSERT_TRUE(waitForRows({"ERR> " + std::string(75, 'k'), std::string(5, 'k')})) << screenText();
  keys("BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace");
  ASSERT_TRUE(waitForRows({"ERR> " + std::string(70, 'k'), ""})) << screenText();
  keys("Enter");
  type("macro :t");
  keys("Enter");
  EXPECT_TRUE(waitForRows({"DEFINE :T", std::string(70, 'K'), "EM"})) << screenText();
}

// The same keys in the forms of both families of terminals: CSI and SS3
// arrows and End, the VT220 forms of Ins, Del and the function keys, both
// Backspace bytes and both line ends.
TEST_F(Terminal, BothFamiliesOfKeySequences) {
  type("abcd");
  bytes("1b 5b 44 1b 4f 44");  // Left, Left
  type("x");
  bytes("1b 5b 34 7e");  // End
  type("e");
  bytes("7f 0d");  // Backspace, Enter
  ASSERT_TRUE(waitForRows({"demo> ABXD", kSyntaxError})) << screenText();
  type("abcd");
  bytes("1b 4f 44 1b 4f 44 1b 4f 44 1b 5b 33 7e 1b 5b 32 7e");  // Left x3, Del, Ins
  type("y");
  bytes("1b 5b 46");  // End
  type("e");
  bytes("08 1b 4f 46");  // Backspace, End
  type("f");
  bytes("0a");  // Enter as a line feed
  ASSERT_TRUE(waitForRows({"demo> AYCDF", kSyntaxError})) << screenText();
  bytes("1b 4f 41 1b 5b 41 0d");  // Up, Up, Enter
  ASSERT_TRUE(waitForRows({"demo> ABXD", kSyntaxError, "demo>"})) << screenText();
  bytes("1b 4f 50");  // F1
  ASSERT_TRUE(waitForRows({"demo> HELP"})) << screenText();
  bytes("1b 5b 31 32 7e");  // F2
  ASSERT_TRUE(waitForRows({"demo> STEP"})) << screenText();
  bytes("1b 4f 53");  // F4
  ASSERT_TRUE(waitForRows({"demo> BREAK"})) << screenText();
  bytes("1b 5b 32 30 7e");  // F9
  ASSERT_TRUE(waitForRows({"demo> TIME"})) << screenText();
  type("zz");
  bytes("0d");
  type("q");
  ASSERT_TRUE(waitForRows({"demo> ZZ", kSyntaxError, "demo> Q"})) << screenText();
  bytes("1b");  // a lone ESC: the line is cleared without waiting for more
  ASSERT_TRUE(waitForRows({"demo> ZZ", kSyntaxError, "demo>"})) << screenText();
  type("z");
  bytes("0d");
  ASSERT_TRUE(waitForRows({"demo> Z", kSyntaxError})) << screenText();
  bytes("1b 5b 32 31 7e");  // F10
  EXPECT_TRUE(sessionGone()) << screenText();
}

// Code typed in with ASM, key by key, runs with GO. The ASM lines read keys
// themselves: an arrow's sequence must be dropped whole (its leading ESC
// would end the mode) and a lone ESC must end it.
TEST_F(Terminal, AsmLinesTypedKeyByKeyRunWithGo) {
  type("asm ");  // the blank completes the word to ASM ORG
  type("2000");
  keys("Enter");
  ASSERT_TRUE(waitForRows({"demo> ASM ORG 2000", "               2000H ........."})) << screenText();
  type("mov a,#5");
  keys("Left Up F1 Enter");
  type("inc a");
  keys("Enter");
  type(" ");
  keys("Enter");
  type("sjmp 0feh");
  keys("Enter");
  ASSERT_TRUE(waitForRows({"               2004H ......... SJMP 0FEH", "               2006H ........."}))
      << screenText();
  keys("Escape");
  // The console's prompt takes the row of the last ASM prompt.
  ASSERT_TRUE(waitForRows({"               2004H ......... SJMP 0FEH", "demo>"})) << screenText();
  type("go 2000 to 2004");
  keys("Enter");
  type("acc");
  keys("Enter");
  EXPECT_TRUE(waitForRows({"demo> ASM ORG 2000", "               2000H ......... MOV A,#5",
                           "               2002H ......... INC A", "               2003H ......... NOP",
                           "               2004H ......... SJMP 0FEH", "demo> GO 2000 TO 2004"}))
      << screenText();
  EXPECT_TRUE(waitForRows({"demo> ACC", "ACC= 06H"})) << screenText();
}

}  // namespace
