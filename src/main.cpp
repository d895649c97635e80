#include <unistd.h>

#include "console/session.h"
#include "platform/platform.h"

int main() {
  platform::platformStart(isatty(STDIN_FILENO) ? platform::Backend::Terminal : platform::Backend::Batch);
  int code = runKorvel();
  platform::platformStop();
  return code;
}
