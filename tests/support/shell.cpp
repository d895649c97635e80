/*
 * Runs shell commands through popen and builds the batch-mode command line for the real binary,
 * quoting the paths it inserts.
 */
#include "support/shell.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include "support/session.h"

namespace korvel_test {

std::string runCommand(const std::string& command, int* status) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  // If no pipe could be opened, status is left as the caller had it.
  if (!pipe) return output;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  int result = pclose(pipe);
  if (status) *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
  return output;
}

std::string shellQuote(const std::string& text) {
  std::string quoted = "'";
  // A quote closes the word, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string runBatchIn(const std::string& directory, const std::string& input, int* status) {
  writeFile(directory + "/input.txt", input);
  // Joined with &&, so the binary does not start if cd fails.
  return runCommand("cd " + shellQuote(directory) + " && KORVEL_COM1=/nonexistent " + shellQuote(KORVEL_BINARY) +
                        " < input.txt",
                    status);
}

bool haveTmux() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

}  // namespace korvel_test
