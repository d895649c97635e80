// Minimal terminal view: raw mode and a full redraw of the grid.
#include "platform/terminal.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <string>

#include "platform/charset.h"
#include "platform/screen.h"

namespace platform {

namespace {
termios savedModes;
bool rawOn = false;
std::deque<int> pendingKeys;

const int kAnsiForeground[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};

void writeAll(const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t wrote = write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (wrote <= 0) return;
    done += static_cast<size_t>(wrote);
  }
}

int readByte(int timeoutMs) {
  pollfd descriptor{STDIN_FILENO, POLLIN, 0};
  if (poll(&descriptor, 1, timeoutMs) <= 0) return -2;
  unsigned char byte;
  if (read(STDIN_FILENO, &byte, 1) != 1) return -1;
  return byte;
}
}  // namespace

void terminalStart() {
  if (tcgetattr(STDIN_FILENO, &savedModes) == 0) {
    termios raw = savedModes;
    raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);
    rawOn = true;
  }
  writeAll("\x1b[?1049h\x1b[H\x1b[2J");
}

void terminalStop() {
  writeAll("\x1b[0m\x1b[?1049l");
  if (rawOn) tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedModes);
  rawOn = false;
}

void terminalRedraw() {
  std::string frame = "\x1b[?25l\x1b[H";
  int lastAttribute = -1;
  for (int row = 0; row < kScreenRows; ++row) {
    frame += "\x1b[" + std::to_string(row + 1) + ";1H";
    for (int column = 0; column < kScreenColumns; ++column) {
      const ScreenCell& cell = screen.cells[row][column];
      if (cell.attribute != lastAttribute) {
        lastAttribute = cell.attribute;
        int foreground = kAnsiForeground[cell.attribute & 0x0F];
        int background = kAnsiForeground[(cell.attribute >> 4) & 0x0F] + 10;
        frame += "\x1b[" + std::to_string(foreground) + ";" + std::to_string(background) + "m";
      }
      frame += pcCharacterUtf8(cell.character);
    }
  }
  frame += "\x1b[" + std::to_string(screen.row) + ";" + std::to_string(screen.column) + "H\x1b[?25h";
  writeAll(frame);
}

bool terminalKeyWaiting() {
  if (!pendingKeys.empty()) return true;
  pollfd descriptor{STDIN_FILENO, POLLIN, 0};
  return poll(&descriptor, 1, 0) > 0;
}

int terminalReadKey() {
  if (!pendingKeys.empty()) {
    int key = pendingKeys.front();
    pendingKeys.pop_front();
    return key;
  }
  int byte = readByte(-1);
  if (byte < 0) return -1;
  if (byte == 127) return 8;
  if (byte == '\n') return 13;
  if (byte != 27) return byte;
  int next = readByte(30);
  if (next != '[' && next != 'O') {
    if (next >= 0) pendingKeys.push_back(next);
    return 27;
  }
  int final = readByte(30);
  int scan = 0;
  switch (final) {
    case 'A': scan = 72; break;
    case 'B': scan = 80; break;
    case 'C': scan = 77; break;
    case 'D': scan = 75; break;
    case 'F': scan = 79; break;
    default: break;
  }
  if (scan == 0) return 27;
  pendingKeys.push_back(scan);
  return 0;
}

}  // namespace platform
