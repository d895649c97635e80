// PIN: the four ports drawn as the 32 pins of the 8051 package, each with
// the level read at the pin and the latch bit written to it. The user
// toggles latch bits; on leaving, the latches are written to the ports and
// the pins read again.
#include <string>

#include "console/handlers.h"
#include "console/output.h"
#include "platform/screen.h"
#include "pod/pod_screen.h"
#include "target/access.h"

namespace {

constexpr int kPinRows = 16;
// The two top rows of the left column are P3.0 RXD and P3.1 TXD: the serial
// port's pins, always 1, never edited.
constexpr int kFirstEditableLeftRow = 3;
constexpr int kLeftLatchColumn = 32, kRightLatchColumn = 45;

struct PortState {
  uint8_t latches[4];
  uint8_t pins[4];
};

// Row r (1..16) shows bit (r-1) mod 8 of P3 then P2 on the left, P0 then P1
// on the right.
int portAt(bool left, int row) {
  if (left) return row <= 8 ? 3 : 2;
  return row <= 8 ? 0 : 1;
}

int bitAt(int row) { return (row - 1) % 8; }

char bitText(uint8_t value, int bit) { return (value >> bit) & 1 ? '1' : '0'; }

// Pin rows 1-8 and 9-16 have a spacer line between them.
int screenRowOf(int top, int row) { return top + row + (row > 8 ? 1 : 0); }

void readPins(PortState& ports) {
  for (int port : {3, 0, 2, 1}) ports.pins[port] = readPortPins(port);
}

std::string pinRowText(const PortState& ports, int row) {
  static const std::string kLeftArrows = cp437Text(" ──>║<─ ");
  static const std::string kRightArrows = cp437Text(" ─>║<── ");
  int left = portAt(true, row), right = portAt(false, row), bit = bitAt(row);
  std::string text = "               P";
  text += static_cast<char>('0' + left);
  text += '.';
  text += static_cast<char>('0' + bit);
  text += "   ";
  text += bitText(ports.pins[left], bit);
  text += kLeftArrows;
  text += bitText(ports.latches[left], bit);
  text += "            ";
  text += bitText(ports.latches[right], bit);
  text += kRightArrows;
  text += bitText(ports.pins[right], bit);
  text += "   P";
  text += static_cast<char>('0' + right);
  text += '.';
  text += static_cast<char>('0' + bit);
  text += "                  ";
  return text;
}

// The package from row top; the prompt goes on the row below its bottom.
void drawPackage(const PortState& ports, int top) {
  static const std::string kTop =
      cp437Text("                           ╔═══════ 8051 ═══════╗                              ");
  static const std::string kSpacer =
      cp437Text("                           ║                    ║                              ");
  static const std::string kBottom =
      cp437Text("                           ╚════════════════════╝                              ");
  static const char* const kPort3Names[] = {"RXD", "TXD", "INT0*", "INT1*", "T0", "T1", "WR*", "RD*"};
  setColour(kAccentColour);
  putText(1, top, kTop);
  for (int row = 1; row <= kPinRows; ++row) putText(1, screenRowOf(top, row), pinRowText(ports, row));
  putText(1, top + 9, kSpacer);
  putText(1, top + 18, kBottom);
  putText(1, top + 19, kEditPrompt);
  for (int row = 1; row <= 8; ++row) putText(8, screenRowOf(top, row), kPort3Names[row - 1]);
  setInverseColour(kAccentColour);
  for (int row = 1; row < kFirstEditableLeftRow; ++row) {
    putText(23, screenRowOf(top, row), "1");
    putText(kLeftLatchColumn, screenRowOf(top, row), "1");
  }
}

struct PinCursor {
  bool left;
  int row;  // 1..16
};

void drawLatch(const PortState& ports, const PinCursor& cell, int top, int colour) {
  setColour(colour);
  char text[2] = {bitText(ports.latches[portAt(cell.left, cell.row)], bitAt(cell.row)), 0};
  putText(cell.left ? kLeftLatchColumn : kRightLatchColumn, screenRowOf(top, cell.row), text);
}

// After a move: below the last row into the other column; RXD, TXD and
// row 0 lead to the last row of the other column.
void settle(PinCursor& cursor) {
  if (cursor.row > kPinRows) {
    cursor.left = !cursor.left;
    cursor.row = cursor.left ? kFirstEditableLeftRow : 1;
  }
  if ((cursor.left && cursor.row < kFirstEditableLeftRow) || cursor.row == 0) {
    cursor.left = !cursor.left;
    cursor.row = kPinRows;
  }
}

void editLatches(PortState& ports, int top) {
  PinCursor cursor{true, kFirstEditableLeftRow};
  PinCursor previous = cursor;
  for (;;) {
    drawLatch(ports, previous, top, kAccentColour);
    drawLatch(ports, cursor, top, kSecondAccentColour);
    previous = cursor;
    switch (readScreenKey()) {
      case platform::kKeyEscape: return;
      case platform::kKeyEnter:
        ports.latches[portAt(cursor.left, cursor.row)] ^= static_cast<uint8_t>(1 << bitAt(cursor.row));
        ++cursor.row;
        break;
      case kExtendedKey | platform::kScanUp: --cursor.row; break;
      case kExtendedKey | platform::kScanDown: ++cursor.row; break;
      case kExtendedKey | platform::kScanLeft:
      case kExtendedKey | platform::kScanRight: cursor.left = !cursor.left; break;
      default: break;
    }
    settle(cursor);
  }
}

void logPorts(const PortState& ports) {
  if (!logging) return;
  ScreenOutputScope logOnly(false);
  for (int port = 0; port < 4; ++port) {
    std::string digit(1, static_cast<char>('0' + port));
    writeLine("write P" + digit + "=" + hexByteText(ports.latches[port]) + "H, read P" + digit + "=" +
              hexByteText(ports.pins[port]) + "H");
  }
}

}  // namespace

Status handlePin(const CommandRow&) {
  PortState ports;
  for (int port = 0; port < 4; ++port) ports.latches[port] = target.portWritten[port];
  readPins(ports);
  if (screenOutput)
    for (int i = 0; i < 20; ++i) platform::screenNewLine();
  const int bottom = platform::screenRow();
  const int top = bottom - 20;
  drawPackage(ports, top);
  editLatches(ports, top);

  for (int port = 0; port < 4; ++port) writePort(port, ports.latches[port]);
  readPins(ports);
  drawPackage(ports, top);
  for (int port = 0; port < 4; ++port) {
    target.portWritten[port] = ports.latches[port];
    target.directSpace[portLatchAddress(port)] = ports.pins[port];
  }
  if (screenOutput) platform::screenGotoXY(1, bottom - 1);
  logPorts(ports);
  return Status::Done;
}
