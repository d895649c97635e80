// BAUD: the one way to connect the pod. It picks a line speed from a menu,
// from the command line or by trying all four, runs the handshake and leaves
// the system in work mode (the pod answered) or demo mode, with both block
// maps rewritten to match.
#include <iterator>
#include <string>

#include "console/errors.h"
#include "console/handlers.h"
#include "console/output.h"
#include "console/params.h"
#include "console/state.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "pod/link.h"
#include "pod/pod_screen.h"
#include "target/access.h"
#include "target/target.h"

namespace {

// 8 data bits, no parity, 2 stop bits at each speed.
struct Speed {
  const char* label;
  uint16_t number;  // as typed on the command line: 1200 is the number 1200h
  uint8_t parameterByte;
};
// The speeds, then the menu's last choice, None.
constexpr Speed kSpeeds[] = {
    {"1200", 0x1200, 0x97}, {"2400", 0x2400, 0xB7}, {"4800", 0x4800, 0xD7},
    {"9600", 0x9600, 0xF7}, {"None", 0, 0},
};
constexpr int kSpeedCount = static_cast<int>(std::size(kSpeeds)) - 1;
constexpr int kNonePosition = kSpeedCount + 1;  // menu positions are 1..5

const Speed* speedOfNumber(uint16_t number) {
  for (int i = 0; i < kSpeedCount; ++i)
    if (kSpeeds[i].number == number) return &kSpeeds[i];
  return nullptr;
}

// The labels inside the box's middle line start at these columns.
int labelColumn(int position) { return 5 * position + 16; }

void showLabel(int position, int row, int colour) {
  setColour(colour);
  putText(labelColumn(position), row, kSpeeds[position - 1].label);
}

// The menu, drawn under the command line; returns the menu position chosen
// (None after ESC) and has set up the line when a speed was chosen.
int runSpeedMenu() {
  static const std::string kTop = cp437Text("╔═════════════════╤══════════════════════════╗");
  static const std::string kMiddle = cp437Text("║   Baud rate     │ 1200 2400 4800 9600 None ║");
  static const std::string kBottom = cp437Text("╚═════════════════╧══════════════════════════╝");
  // Room at the bottom of the screen for the box and the prompt.
  for (int i = 0; i < 4; ++i) platform::screenNewLine();
  platform::screenGotoXY(1, platform::screenRow() - 4);
  setColour(kAccentColour);
  for (const std::string* line : {&kTop, &kMiddle, &kBottom}) {
    platform::screenWrite(*line);
    platform::screenNewLine();
  }
  setColour(kLabelColour);
  platform::screenWrite(kEditPrompt);
  const int promptRow = platform::screenRow();
  const int boxRow = promptRow - 2;

  int position = kNonePosition;
  for (bool choosing = true; choosing;) {
    setColour(kAccentColour);
    putText(1, boxRow, kMiddle);
    showLabel(position, boxRow, kSecondAccentColour);
    int key = readScreenKey();
    switch (key) {
      case kExtendedKey | platform::kScanLeft: position = position == 1 ? kNonePosition : position - 1; break;
      case kExtendedKey | platform::kScanRight: position = position == kNonePosition ? 1 : position + 1; break;
      case kExtendedKey | platform::kScanUp:
      case kExtendedKey | platform::kScanDown: position = kNonePosition; break;
      case platform::kKeyEscape:
        showLabel(position, boxRow, kAccentColour);
        position = kNonePosition;
        choosing = false;
        break;
      case platform::kKeyEnter: choosing = false; break;
      default: break;
    }
  }
  showLabel(position, boxRow, kLabelColour);
  platform::screenGotoXY(1, promptRow);
  platform::screenClearToEndOfLine();
  // The choice stays visible in the box; the log gets it as a line.
  {
    ScreenOutputScope logOnly(false);
    writeLine(std::string("BAUD ") + kSpeeds[position - 1].label);
  }
  if (position != kNonePosition) pod_access::setUpLine(kSpeeds[position - 1].parameterByte);
  return position;
}

// The handshake at the speed set up: a notice while it runs (the screen
// only; the next line takes its row), and work mode when the pod answered.
void connect() {
  setColour(kLabelColour);
  writeScreenText("Please, wait...");
  platform::screenGotoXY(1, platform::screenRow());
  target.workMode = linkCheck(reportError);
}

void menuForm() {
  // The menu shows even while a script runs with screen output off.
  ScreenOutputScope screenOn(true);
  target.workMode = true;
  if (runSpeedMenu() != kNonePosition)
    connect();
  else
    target.workMode = false;
}

void searchAllSpeeds() {
  for (int i = 0; i < kSpeedCount; ++i) {
    if (escapePressed()) return;
    setColour(kLabelColour);
    writeLine(std::string("BAUD ") + kSpeeds[i].label);
    pod_access::setUpLine(kSpeeds[i].parameterByte);
    connect();
    if (target.workMode) return;
  }
}

// All of both memories become the user's in work mode and the model's in
// demo mode; code 0000h-0FFFh always stays the model's.
void rewriteBlockMaps() {
  for (int block = 0; block < kBlockCount; ++block)
    target.codeBlockMap[block] = target.dataBlockMap[block] = target.workMode;
  target.codeBlockMap[0] = target.codeBlockMap[1] = false;
  // Whatever the pod's pointer held before, the handshake may have met a
  // pod that has since started afresh: the next access sends its address.
  target.podAddressKnown = false;
}

}  // namespace

Status handleBaud(const CommandRow&) {
  const std::string& extraWord = commandParameters.extraWord;
  Status status = Status::Done;
  if (commandLine == "BAUD" || commandLine == "BAUD ") {
    menuForm();
  } else if (!extraWord.empty() && extraWord[0] == 'M') {
    menuForm();
  } else if (const Speed* speed = extraWord.empty() ? speedOfNumber(commandParameters.firstAddress) : nullptr) {
    target.workMode = true;
    pod_access::setUpLine(speed->parameterByte);
    connect();
  } else if (!extraWord.empty() && extraWord[0] == 'A') {
    searchAllSpeeds();
  } else {
    status = fail(Error::Syntax);
  }
  rewriteBlockMaps();
  return status;
}
