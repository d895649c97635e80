// The terminal view of the screen grid, and the keyboard of a terminal.
//
// Sent to the terminal:
//   ESC [ ? 1049 h / l    enter / leave the alternate screen
//   ESC [ ? 7 l / h       automatic wrap off / on, so column 80 of row 25
//                         never scrolls the picture
//   ESC [ ? 25 l / h      hide / show the cursor (hidden while a frame is drawn)
//   ESC [ 2 J             clear the screen (before a full redraw)
//   ESC [ row ; col H     cursor position
//   ESC [ fg ; bg m       colours: fg 30-37 and 90-97, bg 40-47 and 100-107
//   ESC [ 0 m             the terminal's own colours again
//
// Read from the terminal (turned into PC keys by decodeKey):
//   ESC [ A B C D, ESC O A B C D     Up Down Right Left (72 80 77 75)
//   ESC [ H F, ESC O H F             Home End (71 79)
//   ESC [ 1~ 7~ / 4~ 8~              Home / End
//   ESC [ 2~ 3~ 5~ 6~                Ins Del PgUp PgDn (82 83 73 81)
//   ESC O P..S, ESC [ 11~..14~       F1-F4 (59-62)
//   ESC [ 15~ 17~ 18~ 19~ 20~ 21~    F5-F10 (63-68)
//   ESC [ [ A..E                     F1-F5 of the Linux console
//   ESC [ Z                          Shift-Tab (15)
//   modifier parameters (ESC [ 1 ; 5 A, ESC O 5 A) are ignored, except on
//   F1-F10: Shift, Ctrl and Alt give the PC's own codes (84, 94, 104 for
//   F1), so that Shift-F10 is not F10; any other sequence is swallowed
//   whole. A lone ESC is told from the start of a sequence by a short wait
//   for the next byte.
#include "platform/terminal.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>

#include "platform/charset.h"
#include "platform/clock.h"
#include "platform/keyboard.h"

namespace platform {

namespace {

constexpr int kEscapeWaitMs = 30;

const int kAnsiForeground[] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
static_assert(std::size(kAnsiForeground) == 16, "the sixteen PC colours");

const char kEnterSequence[] = "\x1b[?1049h\x1b[?7l";
const char kLeaveSequence[] = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

termios savedModes;
termios rawModes;
// Shared with the signal handlers.
volatile sig_atomic_t rawOn = 0;
volatile sig_atomic_t pictureLost = 0;

TerminalPicture picture;
std::string frame;

unsigned char inputBytes[256];
size_t inputLength = 0;
uint64_t lastInputMs = 0;
std::deque<int> pendingKeys;
bool terminalGone = false;
// The picture is replaced by a note while the terminal is too small for it.
bool sizeNoteShown = false;
// Rows of the terminal, read again after every resize; 25 when it does not
// tell.
int terminalRows = kScreenRows;

const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Safe inside a signal handler.
void writeRaw(const char* text, size_t length) {
  while (length > 0) {
    ssize_t wrote = write(STDOUT_FILENO, text, length);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;
    text += wrote;
    length -= static_cast<size_t>(wrote);
  }
}

// Safe inside a signal handler.
void leaveTerminal() {
  if (!rawOn) return;
  writeRaw(kLeaveSequence, sizeof kLeaveSequence - 1);
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedModes);
  rawOn = 0;
}

// Safe inside a signal handler.
void enterTerminal() {
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &rawModes);
  writeRaw(kEnterSequence, sizeof kEnterSequence - 1);
  rawOn = 1;
  pictureLost = 1;
}

void onEndingSignal(int signalNumber) {
  leaveTerminal();
  // Ctrl-C ends the program as Ctrl-Break does on the PC: cleanly.
  if (signalNumber == SIGINT) _exit(0);
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

void catchSignal(int signalNumber, void (*handler)(int)) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signalNumber, &action, nullptr);
}

// Ctrl-Z: the shell gets its terminal back while we are stopped; on the way
// back raw mode returns and the whole picture is drawn again.
void onStopSignal(int) {
  int savedErrno = errno;
  leaveTerminal();
  signal(SIGTSTP, SIG_DFL);
  sigset_t stopOnly;
  sigemptyset(&stopOnly);
  sigaddset(&stopOnly, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stopOnly, nullptr);
  raise(SIGTSTP);
  catchSignal(SIGTSTP, onStopSignal);
  enterTerminal();
  errno = savedErrno;
}

// A resized terminal may have moved or dropped what it showed.
void onResizeSignal(int) { pictureLost = 1; }

void leaveTerminalAtExit() { leaveTerminal(); }

void appendNumber(std::string& out, int value) {
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (count > 0) out += digits[--count];
}

void appendCursor(std::string& out, int row, int column) {
  out += "\x1b[";
  appendNumber(out, row);
  out += ';';
  appendNumber(out, column);
  out += 'H';
}

void appendColours(std::string& out, uint8_t attribute) {
  out += "\x1b[";
  appendNumber(out, kAnsiForeground[attribute & 0x0F]);
  out += ';';
  appendNumber(out, kAnsiForeground[(attribute >> 4) & 0x0F] + 10);
  out += 'm';
}

// Glyphs of the control bytes are emoji-like pictures that some terminals
// draw two columns wide: after one, the next cell is placed explicitly.
bool mayBeWide(uint8_t character) { return character < 32 || character == 127; }

bool blankCharacter(uint8_t character) { return character == ' ' || character == 0 || character == 255; }

bool rowHoldsText(int row) {
  for (const ScreenCell& cell : screen.cells[row - 1])
    if (!blankCharacter(cell.character)) return true;
  return false;
}

void writeFrame() {
  if (!frame.empty()) writeRaw(frame.data(), frame.size());
}

void decodeInput(bool complete) {
  size_t offset = 0;
  while (offset < inputLength) {
    std::string_view rest(reinterpret_cast<const char*>(inputBytes) + offset, inputLength - offset);
    DecodedKey key = decodeKey(rest, complete);
    if (key.consumed == 0) break;
    for (int i = 0; i < key.count; ++i) pendingKeys.push_back(key.bytes[i]);
    offset += static_cast<size_t>(key.consumed);
  }
  std::memmove(inputBytes, inputBytes + offset, inputLength - offset);
  inputLength -= offset;
}

// One read of what the terminal has sent.
void readInput() {
  // A sequence that fills the whole buffer is no key: decide it now.
  if (inputLength == sizeof inputBytes) decodeInput(true);
  ssize_t got = read(STDIN_FILENO, inputBytes + inputLength, sizeof inputBytes - inputLength);
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (got <= 0) {
    terminalGone = true;
    return;
  }
  inputLength += static_cast<size_t>(got);
  lastInputMs = nowMs();
  decodeInput(false);
}

// Milliseconds to wait for the rest of an unfinished sequence; -1 when none.
int escapeWaitLeft() {
  if (inputLength == 0) return -1;
  uint64_t waited = nowMs() - lastInputMs;
  return waited >= kEscapeWaitMs ? 0 : static_cast<int>(kEscapeWaitMs - waited);
}

DecodedKey keyOf(int consumed, int byte) { return {consumed, 1, {byte, 0}}; }
DecodedKey extendedKey(int consumed, int scanCode) { return {consumed, 2, {0, scanCode}}; }
DecodedKey swallowed(int consumed) { return {consumed, 0, {0, 0}}; }
constexpr DecodedKey kNeedMore{0, 0, {0, 0}};
constexpr int kScanHome = 71, kScanPageUp = 73, kScanPageDown = 81, kScanShiftTab = 15;
constexpr int kScanShiftF1 = 84, kScanCtrlF1 = 94, kScanAltF1 = 104;

// A function key held with Shift, Ctrl or Alt is a key of its own on the PC,
// and none of them runs a frequent command. The terminal's modifier
// parameter is 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
int withModifier(int scanCode, int modifier) {
  if (scanCode < kScanF1 || scanCode > kScanF10 || modifier < 2) return scanCode;
  int held = modifier - 1;
  int first = held & (2 | 8) ? kScanAltF1 : held & 4 ? kScanCtrlF1 : kScanShiftF1;
  return first + scanCode - kScanF1;
}

// The number of digits at the head of bytes (at most 1000).
int leadingNumber(std::string_view bytes) {
  int number = 0;
  for (size_t j = 0; j < bytes.size() && bytes[j] >= '0' && bytes[j] <= '9' && number < 1000; ++j)
    number = number * 10 + (bytes[j] - '0');
  return number;
}

// Scan code of the letter that ends a cursor or function key sequence; 0 if none.
int scanOfFinalLetter(unsigned char letter) {
  switch (letter) {
    case 'A': return kScanUp;
    case 'B': return kScanDown;
    case 'C': return kScanRight;
    case 'D': return kScanLeft;
    case 'H': return kScanHome;
    case 'F': return kScanEnd;
    case 'P': return kScanF1;
    case 'Q': return kScanF1 + 1;
    case 'R': return kScanF1 + 2;
    case 'S': return kScanF1 + 3;
    default: return 0;
  }
}

// Scan code of ESC [ number ~; 0 if none.
int scanOfTildeNumber(int number) {
  switch (number) {
    case 1: case 7: return kScanHome;
    case 4: case 8: return kScanEnd;
    case 2: return kScanIns;
    case 3: return kScanDel;
    case 5: return kScanPageUp;
    case 6: return kScanPageDown;
    default: break;
  }
  if (number >= 11 && number <= 15) return kScanF1 + number - 11;
  if (number >= 17 && number <= 21) return kScanF1 + 5 + number - 17;
  return 0;
}

DecodedKey decodeControlSequence(std::string_view bytes, bool complete) {
  const auto at = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  DecodedKey lone = complete ? keyOf(1, kKeyEscape) : kNeedMore;
  if (bytes.size() > 2 && at(2) == '[') {
    if (bytes.size() < 4) return lone;
    if (at(3) >= 'A' && at(3) <= 'E') return extendedKey(4, kScanF1 + at(3) - 'A');
    return swallowed(4);
  }
  size_t i = 2;
  while (i < bytes.size() && at(i) >= 0x30 && at(i) <= 0x3F) ++i;
  size_t parametersEnd = i;
  while (i < bytes.size() && at(i) >= 0x20 && at(i) <= 0x2F) ++i;
  if (i == bytes.size()) return lone;
  unsigned char last = at(i);
  // A stray byte inside a sequence: drop what came before it.
  if (last < 0x40 || last > 0x7E) return swallowed(static_cast<int>(i));
  int consumed = static_cast<int>(i + 1);
  bool plainParameters = parametersEnd == i && (parametersEnd == 2 || (at(2) >= '0' && at(2) <= '9'));
  if (!plainParameters) return swallowed(consumed);
  std::string_view parameters = bytes.substr(2, parametersEnd - 2);
  int number = leadingNumber(parameters);
  size_t separator = parameters.find(';');
  int modifier = separator == std::string_view::npos ? 0 : leadingNumber(parameters.substr(separator + 1));
  int scanCode = 0;
  if (last == '~')
    scanCode = scanOfTildeNumber(number);
  else if (last == 'Z')
    scanCode = kScanShiftTab;
  else
    scanCode = scanOfFinalLetter(last);
  return scanCode ? extendedKey(consumed, withModifier(scanCode, modifier)) : swallowed(consumed);
}

DecodedKey decodeUtf8(std::string_view bytes, bool complete) {
  size_t length = 0;
  uint32_t codePoint = 0;
  const size_t good = readUtf8Sequence(bytes, length, codePoint);
  if (length == 0) return swallowed(1);
  // The bytes that came so far may be the start of the sequence, or break it.
  if (good < length) return good == bytes.size() && !complete ? kNeedMore : swallowed(1);
  int character = cp437CharacterOfCodePoint(codePoint);
  return character < 0 ? swallowed(static_cast<int>(length)) : keyOf(static_cast<int>(length), character);
}

}  // namespace

DecodedKey decodeKey(std::string_view bytes, bool complete) {
  if (bytes.empty()) return kNeedMore;
  unsigned char first = static_cast<unsigned char>(bytes[0]);
  switch (first) {
    case 0: return swallowed(1);  // a lone 0 would read as the start of an extended key
    case 8: case 127: return keyOf(1, kKeyBackspace);
    case '\r': case '\n': return keyOf(1, kKeyEnter);
    default: break;
  }
  if (first >= 0x80) return decodeUtf8(bytes, complete);
  if (first != kKeyEscape) return keyOf(1, first);
  if (bytes.size() == 1) return complete ? keyOf(1, kKeyEscape) : kNeedMore;
  unsigned char second = static_cast<unsigned char>(bytes[1]);
  if (second == '[') return decodeControlSequence(bytes, complete);
  if (second == 'O') {
    // Older terminals put the modifier of a key between the O and its letter.
    size_t i = 2;
    while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9') ++i;
    if (i == bytes.size()) return !complete ? kNeedMore : i == 2 ? keyOf(1, kKeyEscape) : swallowed(static_cast<int>(i));
    int scanCode = scanOfFinalLetter(static_cast<unsigned char>(bytes[i]));
    int consumed = static_cast<int>(i + 1);
    return scanCode ? extendedKey(consumed, withModifier(scanCode, leadingNumber(bytes.substr(2)))) : swallowed(consumed);
  }
  // ESC before any other byte (Alt and a key, or two quick keys): ESC, and the
  // byte is a key of its own.
  return keyOf(1, kKeyEscape);
}

void buildFrame(const ScreenGrid& grid, TerminalPicture& shown, std::string& out) {
  bool drawing = false;
  int atRow = -1, atColumn = -1;  // where the terminal's cursor stands, when known
  int colours = -1;
  const int hidden = shown.hiddenRows;
  const int end = std::min(kScreenRows, hidden + shown.visibleRows);
  for (int row = hidden; row < end; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      const ScreenCell& cell = grid.cells[row][column];
      ScreenCell& old = shown.cells[row][column];
      if (shown.valid && old.character == cell.character && old.attribute == cell.attribute) continue;
      if (!drawing) {
        out += "\x1b[?25l";
        drawing = true;
      }
      if (row != atRow || column != atColumn) appendCursor(out, row - hidden + 1, column + 1);
      if (cell.attribute != colours) {
        appendColours(out, cell.attribute);
        colours = cell.attribute;
      }
      out += cp437CharacterUtf8(cell.character);
      old = cell;
      atRow = row;
      atColumn = column + 1 < kScreenColumns && !mayBeWide(cell.character) ? column + 1 : -1;
    }
  }
  if (drawing || !shown.valid || grid.row != shown.row || grid.column != shown.column) {
    appendCursor(out, grid.row > hidden ? grid.row - hidden : 1, grid.column);
    if (drawing) out += "\x1b[?25h";
  }
  shown.valid = true;
  shown.row = grid.row;
  shown.column = grid.column;
}

void terminalStart() {
  if (tcgetattr(STDIN_FILENO, &savedModes) != 0) return;
  rawModes = savedModes;
  rawModes.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
  rawModes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  rawModes.c_cflag |= CS8;
  // ISIG stays: Ctrl-C, Ctrl-Z and Ctrl-\ arrive as signals.
  rawModes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);
  rawModes.c_cc[VMIN] = 1;
  rawModes.c_cc[VTIME] = 0;
  for (int signalNumber : kEndingSignals) catchSignal(signalNumber, onEndingSignal);
  catchSignal(SIGTSTP, onStopSignal);
  catchSignal(SIGWINCH, onResizeSignal);
  static bool exitHookSet = false;
  if (!exitHookSet) std::atexit(leaveTerminalAtExit);
  exitHookSet = true;
  picture.valid = false;
  sizeNoteShown = false;
  inputLength = 0;
  pendingKeys.clear();
  terminalGone = false;
  enterTerminal();
}

void terminalStop() {
  if (!rawOn) return;
  leaveTerminal();
  for (int signalNumber : kEndingSignals) signal(signalNumber, SIG_DFL);
  signal(SIGTSTP, SIG_DFL);
  signal(SIGWINCH, SIG_DFL);
  // The rows above the cursor that hold text (the exit banner) stay on the
  // normal screen, as they stay on the PC's screen after the program.
  int lastRow = screen.row - 1;
  while (lastRow > 0 && !rowHoldsText(lastRow)) --lastRow;
  frame.clear();
  for (int row = 1; row <= lastRow; ++row) {
    int colours = -1;
    for (const ScreenCell& cell : screen.cells[row - 1]) {
      if (cell.attribute != colours) {
        appendColours(frame, cell.attribute);
        colours = cell.attribute;
      }
      frame += cp437CharacterUtf8(cell.character);
    }
    frame += "\x1b[0m\r\n";
  }
  writeFrame();
}

// True, with the size, when the terminal tells it.
bool terminalSize(int& columns, int& rows) {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return false;
  columns = size.ws_col;
  rows = size.ws_row;
  return true;
}

void appendSizeNote(std::string& out, int columns, int rows) {
  out += "\x1b[0m\x1b[2J\x1b[1;1HKORVEL needs 80 x 25;\x1b[2;1Hthis terminal is ";
  appendNumber(out, columns);
  out += " x ";
  appendNumber(out, rows);
  out += '.';
}

void terminalRedraw() {
  if (!rawOn) return;
  frame.clear();
  if (pictureLost) {
    pictureLost = 0;
    picture.valid = false;
    sizeNoteShown = false;
    frame += "\x1b[0m\x1b[2J";
  }
  int columns = 0, rows = 0;
  if (!picture.valid) {
    terminalRows = kScreenRows;
    if (terminalSize(columns, rows)) {
      if (columns < kScreenColumns) {
        // Every row would wrap and scroll the picture away. The grid goes on
        // as before; the picture comes back with the resize that makes room.
        if (!sizeNoteShown) appendSizeNote(frame, columns, rows);
        sizeNoteShown = true;
        writeFrame();
        return;
      }
      terminalRows = rows;
    }
  }
  // A terminal with fewer rows shows the window of the grid that holds the
  // cursor: the top rows while the cursor is among them (after the start or
  // CLS the prompt stands there), the bottom rows once output has reached
  // them. When the window moves, everything is drawn again.
  const int hidden = terminalRows < kScreenRows
                         ? std::clamp(screen.row - terminalRows, 0, kScreenRows - terminalRows)
                         : 0;
  if (picture.valid && hidden != picture.hiddenRows) {
    picture.valid = false;
    frame += "\x1b[0m\x1b[2J";
  }
  picture.hiddenRows = hidden;
  picture.visibleRows = terminalRows;
  buildFrame(screen, picture, frame);
  writeFrame();
}

bool terminalKeyWaiting() {
  if (pictureLost) terminalRedraw();
  if (!pendingKeys.empty() || terminalGone) return true;
  pollfd descriptor{STDIN_FILENO, POLLIN, 0};
  if (poll(&descriptor, 1, 0) > 0) readInput();
  // An unfinished sequence (most often a lone ESC) is decided here, after
  // the short wait that tells the ESC key from the start of another key's
  // bytes: a caller that asks only once in a long while (BAUD's search,
  // between two speeds) would otherwise see the key a question late.
  for (int left; pendingKeys.empty() && !terminalGone && (left = escapeWaitLeft()) >= 0;) {
    if (left == 0) {
      decodeInput(true);
      break;
    }
    if (poll(&descriptor, 1, left) > 0) readInput();
  }
  return !pendingKeys.empty() || terminalGone;
}

int terminalReadKey() {
  for (;;) {
    if (!pendingKeys.empty()) {
      int key = pendingKeys.front();
      pendingKeys.pop_front();
      return key;
    }
    if (terminalGone) return -1;
    if (pictureLost) terminalRedraw();
    pollfd descriptor{STDIN_FILENO, POLLIN, 0};
    int ready = poll(&descriptor, 1, escapeWaitLeft());
    if (ready < 0) {
      if (errno != EINTR) terminalGone = true;
    } else if (ready == 0) {
      decodeInput(true);
    } else {
      readInput();
    }
  }
}

}  // namespace platform
