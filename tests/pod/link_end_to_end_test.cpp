// End to end over a real line: korvel-pod on a pseudo-terminal it creates,
// the korvel binary in batch mode with KORVEL_COM1 pointing at it. The pod's
// trace of exchanges (on its standard error) tells when the line has carried
// what was sent, so the pod can be unplugged at a known point. Every wait is
// bounded; nothing goes anywhere but the local pseudo-terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/session.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string podBinary() {
  std::string korvel = KORVEL_BINARY;
  return korvel.substr(0, korvel.rfind('/') + 1) + "korvel-pod";
}

// A child process with pipes to its standard input, output and error.
struct Child {
  pid_t pid = -1;
  int input = -1, output = -1, errors = -1;
  std::string outputText, errorText;

  void start(const std::vector<std::string>& arguments, const std::string& com1, const std::string& directory) {
    int in[2], out[2], err[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(pipe(err), 0);
    pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      dup2(err[1], 2);
      for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
      if (!com1.empty()) setenv("KORVEL_COM1", com1.c_str(), 1);
      if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(126);
      std::vector<char*> argv;
      for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    input = in[1];
    output = out[0];
    errors = err[0];
  }

  void send(const std::string& text) const {
    ASSERT_EQ(write(input, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  void closeInput() {
    if (input >= 0) close(input);
    input = -1;
  }

  // Reads whatever arrives until done() holds or the time is up.
  template <typename Done>
  bool readUntil(Done done, int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
      int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
      if (left <= 0) return false;
      pollfd fds[2] = {{output, POLLIN, 0}, {errors, POLLIN, 0}};
      if (poll(fds, 2, left) <= 0) continue;
      bool open = false;
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) {
          open = open || fds[i].fd >= 0;
          continue;
        }
        char buffer[4096];
        ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
        if (got > 0) {
          (i == 0 ? outputText : errorText).append(buffer, static_cast<size_t>(got));
          open = true;
        } else {
          (i == 0 ? output : errors) = -1;
        }
      }
      if (!open && output < 0 && errors < 0) return done();
    }
    return true;
  }

  // Waits for the process to end by itself; false when it had to be killed.
  bool waitForExit(int timeoutMs) {
    readUntil([this] { return output < 0 && errors < 0; }, timeoutMs);
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int status;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (Clock::now() > deadline) {
        kill();
        return false;
      }
      usleep(10000);
    }
    pid = -1;
    return true;
  }

  void kill() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }

  ~Child() {
    kill();
    for (int fd : {input, output, errors})
      if (fd >= 0) close(fd);
  }
};

class PodOverALine : public ::testing::Test {
 protected:
  void SetUp() override {
    directory = korvel_test::scratchDirectory("pod-test");
    ASSERT_FALSE(directory.empty());
  }
  void TearDown() override {
    korvel.kill();
    pod.kill();
    std::string clean = "rm -rf '" + directory + "'";
    if (std::system(clean.c_str()) != 0) {
    }
  }

  // Starts the pod with the options and returns the name of its line.
  std::string startPod(std::vector<std::string> options) {
    options.insert(options.begin(), {podBinary(), "--verbose"});
    pod.start(options, "", "");
    std::string& text = pod.outputText;
    EXPECT_TRUE(pod.readUntil([&] { return text.find('\n') != std::string::npos; }, 5000))
        << "korvel-pod printed no line name: " << pod.errorText;
    return text.substr(0, text.find('\n'));
  }
  void startKorvel(const std::string& line) { korvel.start({KORVEL_BINARY}, line, directory); }
  // Waits until the pod's trace holds the text.
  bool podTraced(const std::string& text, int timeoutMs = 15000) {
    return pod.readUntil([&] { return pod.errorText.find(text) != std::string::npos; }, timeoutMs);
  }

  std::string directory;
  Child pod, korvel;
};

TEST_F(PodOverALine, BaudThenUserMemoryOnThePodThenUnpluggedToDemoMode) {
  std::string line = startPod({});
  ASSERT_EQ(line.rfind("/dev/", 0), 0u) << line;
  startKorvel(line);
  korvel.send("BAUD 9600\nXBYTE 1000 TO 1003 = 12,34,56,78\nDDUMP 1000 LEN 4\nCDUMP 1000 LEN 4\nP2\n");
  // Once the pod is asked for P2's pins, the dumps have had all their
  // replies; a moment more lets P2's own reply arrive too.
  ASSERT_TRUE(podTraced("47 > FF\n")) << pod.errorText;
  usleep(200000);
  // The handshake; XBYTE writes each byte where it stands and reads it back;
  // each dump sends its address once.
  const std::string& trace = pod.errorText;
  EXPECT_EQ(trace.find("wake-up\n3F > 21\nignored 0D\nignored 24\nignored 0D\n3F > 21\n"), 0u) << trace;
  EXPECT_NE(trace.find("41 00 10 > 10\n52 12 > 12\n44 > 12\n52 34 > 34\n44 > 34\n52 56 > 56\n44 > 56\n52 78 > 78\n44 > 78\n"), std::string::npos);
  EXPECT_NE(trace.find("41 00 10 > 10\n44 > 12\n44 > 34\n44 > 56\n44 > 78\n"), std::string::npos);
  EXPECT_NE(trace.find("41 00 10 > 10\n43 > 12\n43 > 34\n43 > 56\n43 > 78\n"), std::string::npos);

  pod.kill();
  korvel.send("DDUMP 1000 LEN 4\nDDUMP 1000 LEN 4\nEXIT\n");
  korvel.closeInput();
  ASSERT_TRUE(korvel.waitForExit(10000)) << korvel.outputText;
  const std::string& transcript = korvel.outputText;
  const std::string kRow = "1000H:   12 34 56 78";
  size_t baud = transcript.find("demo> BAUD 9600\nwork> XBYTE 1000 TO 1003 = 12,34,56,78\nwork> DDUMP 1000 LEN 4\n");
  ASSERT_NE(baud, std::string::npos) << transcript;
  size_t cdump = transcript.find("work> CDUMP 1000 LEN 4\n" + kRow, baud);
  ASSERT_NE(cdump, std::string::npos) << transcript;
  // The first access after the pod went away fails and ends work mode; the
  // model still holds every byte written through to the pod.
  size_t unplugged = transcript.find("work> DDUMP 1000 LEN 4\n", cdump);
  ASSERT_NE(unplugged, std::string::npos) << transcript;
  EXPECT_NE(transcript.find("demo> DDUMP 1000 LEN 4\n" + kRow, unplugged), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("demo> EXIT", unplugged), std::string::npos) << transcript;
}

TEST_F(PodOverALine, BaudAgainTakesTheDeviceTheNameNowLeadsTo) {
  // An adapter unplugged and plugged in again comes back under its old name
  // as a new device. Here the name is a link that leads to one pod and,
  // once that pod is gone, to another whose P1 pins are held at 0Fh.
  std::string name = directory + "/COM1";
  ASSERT_EQ(symlink(startPod({}).c_str(), name.c_str()), 0);
  startKorvel(name);
  korvel.send("BAUD 9600\nP2\n");
  ASSERT_TRUE(podTraced("47 > FF\n")) << pod.errorText;
  pod.kill();
  Child second;
  second.start({podBinary(), "--pins", "1=0F"}, "", "");
  ASSERT_TRUE(second.readUntil([&] { return second.outputText.find('\n') != std::string::npos; }, 5000));
  std::string secondLine = second.outputText.substr(0, second.outputText.find('\n'));
  ASSERT_EQ(unlink(name.c_str()), 0);
  ASSERT_EQ(symlink(secondLine.c_str(), name.c_str()), 0);
  korvel.send("BAUD 9600\nP1\nEXIT\n");
  korvel.closeInput();
  ASSERT_TRUE(korvel.waitForExit(20000)) << korvel.outputText;
  // Whether P2's reply got out before the first pod went does not matter.
  EXPECT_NE(korvel.outputText.find("> BAUD 9600\nwork> P1\nP1= 0FH\nwork> EXIT"), std::string::npos)
      << korvel.outputText;
}

TEST_F(PodOverALine, ThePodsPinsAndAMemoryThatDoesNotTakeWrites) {
  startKorvel(startPod({"--speed", "2400", "--pins", "1=0F", "--read-only", "2000-20FF"}));
  korvel.send("BAUD 2400\nP1\nP1=F0\nP1\nTEST1 2000 TO 2003\nEXIT\n");
  korvel.closeInput();
  ASSERT_TRUE(korvel.waitForExit(20000)) << korvel.outputText;
  const std::string& transcript = korvel.outputText;
  EXPECT_NE(transcript.find("work> P1\nP1= 0FH\nwork> P1=F0\nwork> P1\nP1= 00H\n"), std::string::npos) << transcript;
  // Writing FFh is refused at four addresses, and reading FFh back fails there.
  EXPECT_NE(transcript.find("\n    8 errors found\nwork> EXIT"), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("2003: FF-00"), std::string::npos) << transcript;
}

TEST_F(PodOverALine, TheSearchFindsThePodAtItsOwnSpeed) {
  startKorvel(startPod({"--speed", "2400"}));
  korvel.send("BAUD AUTO\nEXIT\n");
  korvel.closeInput();
  ASSERT_TRUE(korvel.waitForExit(20000)) << korvel.outputText;
  EXPECT_NE(korvel.outputText.find("demo> BAUD AUTO\nBAUD 1200\nERROR 01: Serial link error\nBAUD 2400\nwork> EXIT"),
            std::string::npos)
      << korvel.outputText;
  // At 1200 baud the pod heard nothing it could take for a byte.
  ASSERT_TRUE(podTraced("ignored 0D\n3F > 21\n")) << pod.errorText;
  const std::string& trace = pod.errorText;
  EXPECT_EQ(trace.find("ignored 56 at another speed\n"), 0u) << trace;
  EXPECT_NE(trace.find("wake-up\n3F > 21\n"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("at another speed", trace.find("wake-up")), std::string::npos) << trace;
}

TEST_F(PodOverALine, AHandshakeWithNoPodOnTheLineEndsInDemoMode) {
  // A line whose other end is held open but never answers. (Killing a pod
  // would free its pseudo-terminal, whose number another test's terminal
  // may take at once: the handshake would then talk to that terminal.)
  int silentEnd = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(silentEnd, 0);
  ASSERT_EQ(grantpt(silentEnd), 0);
  ASSERT_EQ(unlockpt(silentEnd), 0);
  std::string line = ptsname(silentEnd);
  startKorvel(line);
  korvel.send("BAUD 9600\nEXIT\n");
  korvel.closeInput();
  ASSERT_TRUE(korvel.waitForExit(20000)) << korvel.outputText;
  EXPECT_NE(korvel.outputText.find("demo> BAUD 9600\nERROR 01: Serial link error\ndemo> EXIT"), std::string::npos)
      << korvel.outputText;
  close(silentEnd);
}

// The host's side of the line, held by the test itself.
struct HostLine {
  int descriptor = -1;
  explicit HostLine(const std::string& name) {
    descriptor = open(name.c_str(), O_RDWR | O_NOCTTY);
    termios modes;
    if (descriptor >= 0 && tcgetattr(descriptor, &modes) == 0) {
      cfmakeraw(&modes);
      tcsetattr(descriptor, TCSANOW, &modes);
    }
  }
  ~HostLine() {
    if (descriptor >= 0) close(descriptor);
  }
  // Sends the bytes and returns what comes back within a short while.
  std::string exchange(const std::string& bytes, size_t expected) const {
    if (write(descriptor, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return "?";
    std::string got;
    auto deadline = Clock::now() + std::chrono::milliseconds(expected ? 2000 : 300);
    while (Clock::now() < deadline && (expected == 0 || got.size() < expected)) {
      pollfd poller{descriptor, POLLIN, 0};
      if (poll(&poller, 1, 50) <= 0) continue;
      char buffer[64];
      ssize_t n = read(descriptor, buffer, sizeof buffer);
      if (n > 0) got.append(buffer, static_cast<size_t>(n));
    }
    return got;
  }
};

TEST_F(PodOverALine, ThePodAnswersEveryExchangeWithOneByte) {
  HostLine host(startPod({"--pins", "2=F0"}));
  ASSERT_GE(host.descriptor, 0);
  const struct {
    std::string sent;
    std::string reply;
  } cases[] = {
      {"V", ""},                          // wake-up: no answer
      {"?", "!"},                         // the probe is acknowledged
      {"\r$\r", ""},                      // the rest of the handshake
      {std::string("A\x34\x12", 3), "\x12"},  // set-address: the high byte
      {"J\x41", "\x41"},                  // write and advance
      {"R\x42", "\x42"},                  // write here
      {std::string("A\x34\x12", 3), "\x12"},
      {"D", "\x41"},                       // data read advances
      {"Q", "\x42"},                       // read here does not
      {std::string("A\x35\x12", 3), "\x12"},
      {"C", "\x42"},                       // one memory answers code reads too
      {"M\x3C", "\x3C"},                  // P2 latch
      {"G", "\x30"},                       // P2 pins: held low from outside
      {"E", "\xFF"},
      {"xyz", ""},                        // out of turn: ignored
  };
  for (const auto& c : cases) EXPECT_EQ(host.exchange(c.sent, c.reply.size()), c.reply) << c.sent;
}

TEST_F(PodOverALine, AnExchangeTheHostGaveUpOnDoesNotSwallowTheNextOne) {
  HostLine host(startPod({}));
  ASSERT_GE(host.descriptor, 0);
  EXPECT_EQ(host.exchange("A\x00", 0), "");  // the high byte never comes
  EXPECT_EQ(host.exchange("?", 1), "!");
}

}  // namespace
