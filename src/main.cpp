#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "console/command_line.h"
#include "console/help_file.h"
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

// The directory of the running program, from the kernel's link to it.
std::string programDirectory() {
  std::error_code error;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : program.parent_path().string();
}

// HELP.TXT beside the program (the build copies it there), then where the
// install puts it: relative to the program, so that an installed tree can
// move, and at the place it was configured for.
void findHelpFile() {
  std::vector<std::string> directories;
  std::string program = programDirectory();
  if (!program.empty()) {
    directories.push_back(program);
    directories.push_back(program + "/" KORVEL_DATA_DIR_FROM_BIN);
  }
  directories.push_back(KORVEL_DATA_DIR);
  setHelpFileDirectories(std::move(directories));
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine commandLine = parseCommandLine(argc, argv);
  if (commandLine.exitNow) return *commandLine.exitNow;
  if (!commandLine.scriptFile.empty() && !readScriptAsInput(commandLine.scriptFile)) return kExitUsage;
  findHelpFile();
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
