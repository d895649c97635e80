// The platform layer: what stands in for the PC's screen, keyboard, clock,
// COM1 and disk. Three back ends share one interface:
//   Virtual  - in-process, for tests: screen grid only, a key queue, a
//              virtual clock; output is collected as plain text.
//   Batch    - standard input is not a terminal: input lines are the script,
//              the plain text of the screen goes to standard output.
//   Terminal - a real terminal in raw mode that shows the screen grid.
#pragma once

namespace platform {

enum class Backend { Virtual, Batch, Terminal };

// Chooses the back end (Terminal or Batch from standard input, unless a test
// asks for Virtual) and prepares it.
void platformStart(Backend backend);
// Restores whatever platformStart changed (terminal modes); safe to call twice.
void platformStop();
Backend backend();

// True when command lines arrive as whole lines (batch mode, or a virtual
// session in line mode) rather than key by key through the line editor.
bool lineInput();

}  // namespace platform
