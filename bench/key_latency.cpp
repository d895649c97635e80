// How long a key takes from the terminal to the screen at the prompt: an
// ordinary key, an arrow (a whole escape sequence in one write) and a lone
// ESC, which the terminal back end can only tell from the start of a
// sequence by waiting a moment for more bytes. KORVEL runs on a
// pseudo-terminal of 80 x 25, as in a terminal window; each figure is the
// time from writing the key's bytes to the first bytes of the redraw.
//
//   korvel_key_latency [path/to/korvel] [runs]
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int terminal = -1;

double nowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Reads what the program writes until it has been quiet for quietMs; the
// text read is appended to seen.
void drain(int quietMs, std::string* seen = nullptr) {
  char buffer[4096];
  pollfd descriptor{terminal, POLLIN, 0};
  while (poll(&descriptor, 1, quietMs) > 0) {
    ssize_t got = read(terminal, buffer, sizeof buffer);
    if (got <= 0) return;
    if (seen) seen->append(buffer, static_cast<size_t>(got));
  }
}

// Milliseconds from writing bytes to the program's first answer; -1 when
// none came within two seconds.
double answerTime(const char* bytes) {
  double start = nowMs();
  if (write(terminal, bytes, std::strlen(bytes)) < 0) return -1;
  pollfd descriptor{terminal, POLLIN, 0};
  if (poll(&descriptor, 1, 2000) <= 0) return -1;
  double answered = nowMs() - start;
  drain(50);
  return answered;
}

void report(const char* name, std::vector<double> times) {
  std::sort(times.begin(), times.end());
  if (times.empty() || times.front() < 0) {
    std::printf("%-22s no answer\n", name);
    return;
  }
  std::printf("%-22s median %6.1f ms   min %6.1f ms   max %6.1f ms   (%zu keys)\n", name, times[times.size() / 2],
              times.front(), times.back(), times.size());
}

}  // namespace

int main(int argc, char** argv) {
  std::string korvel = argc > 1 ? argv[1] : "build/korvel";
  int runs = argc > 2 ? std::atoi(argv[2]) : 20;
  char* absolute = realpath(korvel.c_str(), nullptr);
  if (!absolute) {
    std::fprintf(stderr, "key_latency: %s not found\n", korvel.c_str());
    return 1;
  }
  char pattern[] = "/tmp/korvel-keys-XXXXXX";
  const char* work = mkdtemp(pattern);
  if (!work) return 1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  pid_t child = forkpty(&terminal, nullptr, nullptr, &size);
  if (child < 0) return 1;
  if (child == 0) {
    if (chdir(work) != 0) _exit(127);
    setenv("KORVEL_COM1", "/nonexistent", 1);
    setenv("TERM", "xterm", 1);
    execl(absolute, absolute, static_cast<char*>(nullptr));
    _exit(127);
  }
  // A key during the title screen ends it; then wait for the first prompt.
  std::string seen;
  drain(300, &seen);
  if (write(terminal, " ", 1) < 0) return 1;
  double deadline = nowMs() + 10000;
  while (seen.find("demo>") == std::string::npos && nowMs() < deadline) drain(100, &seen);
  drain(200);

  std::vector<double> typed, arrow, escape;
  for (int i = 0; i < runs; ++i) {
    typed.push_back(answerTime("q"));          // drawn at column 7
    arrow.push_back(answerTime("\x1b[D"));     // Left: the cursor moves back
    escape.push_back(answerTime("\x1b"));      // ESC: the line is cleared
  }
  // EXIT, and the exit banner's wait; a program that does not end is stopped.
  if (write(terminal, "EXIT\r", 5) < 0) return 1;
  for (double end = nowMs() + 5000; waitpid(child, nullptr, WNOHANG) == 0;) {
    if (nowMs() > end) {
      kill(child, SIGTERM);
      waitpid(child, nullptr, 0);
      break;
    }
    drain(100);
  }
  std::string remove = std::string("rm -rf '") + work + "'";
  if (std::system(remove.c_str()) != 0) return 1;
  free(absolute);

  report("ordinary key", typed);
  report("arrow (ESC [ D)", arrow);
  report("lone ESC", escape);
  return 0;
}
