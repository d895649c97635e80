#include "platform/platform.h"

#include <unistd.h>

#include "platform/screen.h"
#include "platform/terminal.h"

namespace platform {

namespace {
Backend currentBackend = Backend::Virtual;
bool started = false;
}  // namespace

bool virtualLineInputMode();

void platformStart(Backend chosen) {
  // A screen drawn with escape sequences into a file or a pipe helps no one:
  // keys typed at a terminal then arrive as lines, and the output is plain.
  if (chosen == Backend::Terminal && !isatty(STDOUT_FILENO)) chosen = Backend::Batch;
  currentBackend = chosen;
  screenReset();
  if (currentBackend == Backend::Terminal) terminalStart();
  started = true;
}

void platformStop() {
  if (!started) return;
  started = false;
  if (currentBackend == Backend::Terminal) terminalStop();
}

Backend backend() { return currentBackend; }

bool lineInput() {
  switch (currentBackend) {
    case Backend::Batch: return true;
    case Backend::Terminal: return false;
    case Backend::Virtual: return virtualLineInputMode();
  }
  return false;
}

}  // namespace platform
