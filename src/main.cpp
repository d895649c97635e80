#include <unistd.h>

#include <cstdio>

#include "console/session.h"
#include "platform/platform.h"

int main() {
  platform::platformStart(isatty(STDIN_FILENO) ? platform::Backend::Terminal : platform::Backend::Batch);
  int code = runKorvel();
  platform::platformStop();
  // A transcript that could not be written in full (a full disk) must not
  // pass for a complete one in the user's scripts.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fputs("korvel: the output could not be written in full\n", stderr);
    return 1;
  }
  return code;
}
