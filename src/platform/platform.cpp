#include "platform/platform.h"

#include <signal.h>
#include <unistd.h>

#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/terminal.h"

namespace platform {

namespace {
Backend currentBackend = Backend::Virtual;
bool started = false;
}  // namespace

void platformStart(Backend chosen) {
  // A screen drawn with escape sequences into a file or a pipe helps no one:
  // keys typed at a terminal then arrive as lines, and the output is plain.
  if (chosen == Backend::Terminal && !isatty(STDOUT_FILENO)) chosen = Backend::Batch;
  currentBackend = chosen;
  // A file grown past the size limit and a pipe closed by its reader are
  // write failures like a full disk, reported where the write is made;
  // as signals they would end the session on the spot, its files unwritten.
  signal(SIGXFSZ, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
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
