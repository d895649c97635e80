#include "platform/keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <deque>

#include "platform/charset.h"
#include "platform/platform.h"
#include "platform/screen.h"
#include "platform/terminal.h"

namespace platform {

namespace {

std::deque<int> virtualKeys;
bool virtualLines = true;
bool ended = false;
// Virtual line input: after this many polls within one line an ESC is
// pressed (0: never), and the polls counted since the last line.
unsigned virtualPatience = 0;
unsigned pollsSinceLine = 0;

// Batch input: bytes read from standard input and not yet taken.
std::deque<int> batchBytes;
bool batchEof = false;

// Reads more of standard input; waits when wait is true, else only takes
// what is already there.
void fillBatch(bool wait) {
  if (batchEof) return;
  if (!wait) {
    pollfd descriptor{STDIN_FILENO, POLLIN, 0};
    if (poll(&descriptor, 1, 0) <= 0) return;
  }
  char buffer[4096];
  ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
  if (got <= 0) {
    batchEof = true;
    return;
  }
  for (ssize_t i = 0; i < got; ++i) batchBytes.push_back(static_cast<unsigned char>(buffer[i]));
}

// The next byte of the line input, or -1 at its end.
int nextInputByte() {
  if (backend() == Backend::Virtual) {
    if (virtualKeys.empty()) return -1;
    int key = virtualKeys.front();
    virtualKeys.pop_front();
    return key;
  }
  if (batchBytes.empty()) fillBatch(true);
  if (batchBytes.empty()) return -1;
  int key = batchBytes.front();
  batchBytes.pop_front();
  return key;
}

}  // namespace

bool virtualLineInputMode() { return virtualLines; }

bool keyWaiting() {
  switch (backend()) {
    case Backend::Terminal: return terminalKeyWaiting();
    case Backend::Virtual:
      if (virtualLines) {
        if (virtualPatience && ++pollsSinceLine >= virtualPatience) {
          pollsSinceLine = 0;
          virtualKeys.push_front(kKeyEscape);
        }
        return !virtualKeys.empty() && virtualKeys.front() == kKeyEscape;
      }
      return !virtualKeys.empty();
    case Backend::Batch:
      if (batchBytes.empty()) fillBatch(false);
      return !batchBytes.empty() && batchBytes.front() == kKeyEscape;
  }
  return false;
}

int readKey() {
  screenFlush();
  int key = backend() == Backend::Terminal ? terminalReadKey() : nextInputByte();
  if (key < 0) {
    ended = true;
    return kKeyEscape;
  }
  return key;
}

bool readInputLine(std::string& line, size_t maxLength, bool* cut) {
  screenFlush();
  line.clear();
  pollsSinceLine = 0;
  bool lost = false;
  if (cut) *cut = false;
  if (backend() == Backend::Terminal) {
    // A whole line read from the keyboard itself: a simple echoing input.
    for (;;) {
      int key = terminalReadKey();
      if (key < 0) {
        ended = true;
        return false;
      }
      if (key == 0) {
        terminalReadKey();
        continue;
      }
      if (key == kKeyEnter || key == '\n') return true;
      if ((key == kKeyBackspace || key == 127) && !line.empty()) {
        line.pop_back();
        // A line that ran on into the next row is taken back over the row end.
        if (screenColumn() == 1 && screenRow() > 1)
          screenGotoXY(kScreenColumns, screenRow() - 1);
        else
          screenGotoXY(screenColumn() - 1, screenRow());
        // Clearing rather than writing a blank: a blank in column 80 would
        // move the cursor on (and scroll on the last row).
        screenClearToEndOfLine();
        screenFlush();
        continue;
      }
      if (key >= 32 && key != 127 && line.size() >= maxLength && cut) *cut = true;
      if (key >= 32 && key != 127 && line.size() < maxLength) {
        line += static_cast<char>(key);
        screenWrite(std::string_view(&line.back(), 1));
        screenFlush();
      }
    }
  }
  if (backend() == Backend::Batch && batchBytes.empty()) {
    // About to wait for a line that is not there yet: whoever feeds the pipe
    // may be waiting for the answer to its last one, so the complete rows go
    // out first. A script read from a file never waits here. (Screens that
    // read single keys are left to emit their rows when they are done.)
    fillBatch(false);
    if (batchBytes.empty() && !batchEof) plainViewCommitAbove();
  }
  int byte = nextInputByte();
  if (byte < 0) {
    ended = true;
    return false;
  }
  // A piped script is UTF-8 text, as a terminal sends it: its characters
  // become PC characters, as typed ones do. One takes up to four bytes.
  const bool piped = backend() == Backend::Batch;
  // One byte more, for the carriage return of a full line.
  const size_t rawLimit = (piped ? 4 * maxLength : maxLength) + 1;
  while (byte >= 0 && byte != '\n') {
    if (line.size() < rawLimit)
      line += static_cast<char>(byte);
    else
      lost = true;
    byte = nextInputByte();
  }
  if (piped) line = utf8TextToCp437(line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > maxLength) {
    line.resize(maxLength);
    lost = true;
  }
  if (cut) *cut = lost;
  return true;
}

bool inputEnded() { return ended; }

void pushKeys(std::string_view bytes) {
  ended = false;
  for (unsigned char c : bytes) virtualKeys.push_back(c);
}

void clearKeys() {
  virtualKeys.clear();
  ended = false;
}

void setVirtualLineInput(bool on) { virtualLines = on; }

void setVirtualPatience(unsigned polls) {
  virtualPatience = polls;
  pollsSinceLine = 0;
}

}  // namespace platform
