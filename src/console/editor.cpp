// A plain line reader for the prompt: characters, Backspace and Enter.
#include "console/editor.h"

#include "console/output.h"
#include "console/state.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

CommandHistory history;

void clearHistory() {
  for (std::string& entry : history.entries) entry.clear();
  history.index = 0;
}

namespace {
KORVEL_ON_RESET(clearHistory);
}

void readCommandLine(std::string& line) {
  line.clear();
  setColour(kPromptColour);
  platform::screenWrite(prompt);
  setColour(kTypedColour);
  for (;;) {
    int key = platform::readKey();
    if (platform::inputEnded()) break;
    if (key == 0) {
      platform::readKey();
      continue;
    }
    if (key == platform::kKeyEnter) break;
    if (key == platform::kKeyBackspace) {
      if (!line.empty()) {
        line.pop_back();
        platform::screenGotoXY(platform::screenColumn() - 1, platform::screenRow());
        platform::screenWrite(" ");
        platform::screenGotoXY(platform::screenColumn() - 1, platform::screenRow());
      }
      continue;
    }
    if (key >= 32 && line.size() < kLineLimit) {
      char c = static_cast<char>(key >= 'a' && key <= 'z' ? key - 32 : key);
      line += c;
      platform::screenWrite(std::string_view(&c, 1));
    }
  }
  platform::screenNewLine();
}
