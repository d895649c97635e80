/*
 * Reads keys and hands each to the prompt's policy until a handler ends the line; the typed text
 * stays in the caller's LineEdit however it ends.
 */
#include "console/line_editor.h"

#include "platform/keyboard.h"

LineEnd editLine(LineEdit& line, const LinePolicy& policy) {
  for (;;) {
    int key = platform::readKey();
    // Tested before key is looked at, so a read that met the end reaches no handler.
    if (platform::inputEnded()) return LineEnd::InputEnded;
    KeyResult result;
    if (key == 0) {
      int scanCode = platform::readKey();
      if (platform::inputEnded()) return LineEnd::InputEnded;
      result = policy.extended(line, scanCode);
    } else if (key == platform::kKeyEnter) {
      result = policy.enter(line);
    } else if (key == platform::kKeyEscape) {
      result = policy.escape(line);
    } else if (key == platform::kKeyBackspace) {
      result = policy.backspace(line);
    } else {
      result = policy.character(line, key);
    }
    if (result == KeyResult::Finish) return LineEnd::Entered;
    if (result == KeyResult::Abort) return LineEnd::Aborted;
  }
}
