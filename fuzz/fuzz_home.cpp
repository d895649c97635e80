#include "fuzz_home.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "console/session.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "platform/safe_files.h"
#include "platform/screen.h"

namespace fuzz {

namespace {

std::string home;

void removeHome() {
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
}

// Makes the directory, goes there and confines every write to it; the
// serial line names no device.
void makeHome() {
  setenv("KORVEL_COM1", "/nonexistent", 1);
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/korvel-fuzz-XXXXXX";
  if (!mkdtemp(pattern.data()) || chdir(pattern.c_str()) != 0) {
    std::perror("korvel-fuzz directory");
    std::abort();
  }
  home = pattern;
  std::atexit(removeHome);
  // For the whole process: taken here, it holds every write below home.
  static platform::WriteConfinement confined;
}

void enterEmptyHome() {
  if (chdir(home.c_str()) != 0) std::abort();
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(home, ignored))
    std::filesystem::remove_all(entry.path(), ignored);
}

void startCleanSystem() {
  platform::platformStart(platform::Backend::Virtual);
  platform::setVirtualLineInput(true);
  platform::clearKeys();
  platform::resetVirtualClock();
  // A GO without a breakpoint, a long dump or fill: each ends at its first
  // look at the keys, as if the user had pressed ESC (a GO runs some
  // 260,000 instructions before it looks).
  platform::setVirtualPatience(1);
  resetDefaults();
  platform::plainViewTake();
}

}  // namespace

void startInput() {
  enterEmptyHome();
  startCleanSystem();
}

}  // namespace fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::makeHome();
  return 0;
}
