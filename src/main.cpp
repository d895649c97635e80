#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console/command_line.h"
#include "console/session.h"
#include "platform/platform.h"

namespace {

// --script: the file takes the place of standard input, so that it is read
// exactly as a piped script is.
bool readScriptAsInput(const std::string& name) {
  int file = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0 || dup2(file, STDIN_FILENO) < 0) {
    std::fprintf(stderr, "korvel: --script %s: %s\n", name.c_str(), std::strerror(errno));
    if (file >= 0) close(file);
    return false;
  }
  close(file);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine commandLine = parseCommandLine(argc, argv);
  if (commandLine.exitNow) return *commandLine.exitNow;
  if (!commandLine.scriptFile.empty() && !readScriptAsInput(commandLine.scriptFile)) return kExitUsage;
  platform::platformStart(isatty(STDIN_FILENO) ? platform::Backend::Terminal : platform::Backend::Batch);
  int code = runKorvel(commandLine.options);
  platform::platformStop();
  // A transcript that could not be written in full (a full disk) must not
  // pass for a complete one in the user's scripts.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fputs("korvel: the output could not be written in full\n", stderr);
    return 1;
  }
  return code;
}
