/*
 * Runs console sessions inside the test process and returns what they displayed. startSession must
 * come first: it empties the scratch directory, makes it the process's working directory and
 * resets the virtual platform. run then feeds keys to the main loop and takes the screen text,
 * output filters that text, and outputWithFileSizeLimit wraps output in a lowered resource limit.
 */
#include "support/session.h"

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "console/session.h"
#include "console/state.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "platform/screen.h"

namespace korvel_test {

namespace {
std::string directory;
pid_t owner = 0;

// The directory goes with the process that made it (not with a child that
// leaves through exit).
void removeDirectory() {
  if (directory.empty() || getpid() != owner) return;
  std::error_code ignored;
  std::filesystem::remove_all(directory, ignored);
}

// A fresh directory under TMPDIR (or /tmp), made once per process. Without
// one no session can run: the process stops rather than work elsewhere.
void makeDirectory() {
  directory = scratchDirectory("test");
  if (directory.empty()) {
    std::perror("korvel-test directory");
    std::abort();
  }
  owner = getpid();
  std::atexit(removeDirectory);
}
}  // namespace

void startSession() {
  if (directory.empty()) makeDirectory();
  std::error_code ignored;
  std::filesystem::remove_all(directory, ignored);
  std::filesystem::create_directories(directory, ignored);
  // The previous working directory may just have been deleted, so each session has to enter the
  // recreated one.
  if (chdir(directory.c_str()) != 0) {
    std::perror(directory.c_str());
    std::abort();
  }
  platform::platformStart(platform::Backend::Virtual);
  platform::setVirtualLineInput(true);
  platform::clearKeys();
  platform::resetVirtualClock();
  resetDefaults();
  runStartupScript();
  platform::plainViewEmitAll();
  // Taken and dropped, so that start-up text does not show up in the result of the first run.
  platform::plainViewTake();
  platform::screenClear();
  platform::plainViewTake();
}

std::string run(std::string_view lines) {
  platform::pushKeys(lines);
  runMainLoop();
  platform::plainViewEmitAll();
  platform::screenClear();
  return platform::plainViewTake();
}

std::string output(std::string_view lines) {
  std::string all = run(lines);
  std::istringstream in(all);
  std::string line, kept;
  while (std::getline(in, line)) {
    // rfind with position 0 tests only the start of the line, so a prompt text further along does
    // not drop it.
    if (line.rfind("demo>", 0) == 0 || line.rfind("work>", 0) == 0) continue;
    kept += line + "\n";
  }
  return kept;
}

std::string outputWithFileSizeLimit(std::string_view lines, unsigned long maxFileBytes) {
  rlimit saved;
  if (getrlimit(RLIMIT_FSIZE, &saved) != 0) return "getrlimit failed";
  rlimit limited = saved;
  // Only the soft limit is lowered; the hard limit stays, so the saved value can be restored
  // without privileges.
  limited.rlim_cur = maxFileBytes;
  // Ignored before the limit drops, since the signal's default action would end the test process;
  // the restore below runs in the reverse order.
  auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
  if (setrlimit(RLIMIT_FSIZE, &limited) != 0) {
    std::signal(SIGXFSZ, savedHandler);
    return "setrlimit failed";
  }
  std::string shown = output(lines);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, savedHandler);
  return shown;
}

const std::string& workDirectory() { return directory; }

std::string scratchDirectory(const std::string& purpose) {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp replaces the X characters in place, so pattern then
  // holds the real name.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/korvel-" + purpose + "-XXXXXX";
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

std::string readFile(const std::string& path) {
  // A file that cannot be opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

void writeFile(const std::string& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

}  // namespace korvel_test
