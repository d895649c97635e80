// MAP: which 2-KB blocks of code and external data memory are the user's
// memory on the pod ("user") and which are the model's own ("vorn"). The
// screen shows both maps and, in work mode, edits them; the one-line form
// MAP CODE n = ON/OFF, MAP DATA n = ON/OFF sets a single block.
#include <string>

#include "console/errors.h"
#include "console/handlers.h"
#include "console/output.h"
#include "console/state.h"
#include "console/tokens.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "pod/pod_screen.h"
#include "target/target.h"

namespace {

constexpr int kHalfBlocks = kBlockCount / 2;
// Code 0000h-0FFFh is always the model's: the cursor never reaches blocks 0
// and 1, and the one-line form refuses them.
constexpr int kFirstUserCodeBlock = 2;

std::string blockRangeLabel(int block) {
  uint16_t start = static_cast<uint16_t>(block * kBlockBytes);
  return hexWordText(start) + "H-" + hexWordText(static_cast<uint16_t>(start + kBlockBytes - 1)) + "H:";
}

const char* ownerText(bool user) { return user ? "user" : "vorn"; }

bool* mapOf(bool code) { return code ? target.codeBlockMap : target.dataBlockMap; }

// A screen cell: one block of one memory. Columns 0 and 1 are code blocks
// 0-15 and 16-31, columns 2 and 3 the same of data.
struct MapCursor {
  int column;
  int row;  // 0..15
  bool code() const { return column < 2; }
  int block() const { return (column & 1) * kHalfBlocks + row; }
};

void drawCell(const MapCursor& cell, int topRow, bool asCursor) {
  static const int kCellColumns[] = {3, 22, 43, 62};
  bool user = mapOf(cell.code())[cell.block()];
  if (asCursor)
    setColour(kSecondAccentColour);
  else if (cell.code() && cell.block() < kFirstUserCodeBlock)
    setInverseColour(kAccentColour);
  else
    setColour(user ? kLabelColour : kAccentColour);
  putText(kCellColumns[cell.column], topRow + 1 + cell.row, blockRangeLabel(cell.block()) + ownerText(user));
}

// Returns the row of the box's top line.
int drawMapScreen() {
  static const std::string kTop =
      cp437Text("╔═══════════ CODE segment ════════════╗ ╔═══════════ DATA segment ════════════╗");
  static const std::string kSide =
      cp437Text("║                                     ║ ║                                     ║");
  static const std::string kBottom =
      cp437Text("╚═════════════════════════════════════╝ ╚═════════════════════════════════════╝");
  if (!screenOutput) return 1;
  for (int i = 0; i < 19; ++i) platform::screenNewLine();
  const int topRow = platform::screenRow() - 19;
  platform::screenGotoXY(1, topRow);
  setColour(kAccentColour);
  platform::screenWrite(kTop);
  platform::screenNewLine();
  for (int i = 0; i < kHalfBlocks; ++i) {
    platform::screenWrite(kSide);
    platform::screenNewLine();
  }
  platform::screenWrite(kBottom);
  platform::screenNewLine();
  setColour(kLabelColour);
  platform::screenWrite(kEditPrompt);
  platform::screenNewLine();
  for (int row = 0; row < kHalfBlocks; ++row)
    for (int column = 0; column < 4; ++column) drawCell({column, row}, topRow, false);
  return topRow;
}

void normaliseCursor(MapCursor& cursor) {
  cursor.column &= 3;
  if (cursor.column == 0 && cursor.row < kFirstUserCodeBlock) cursor.row = kFirstUserCodeBlock;
}

void nextRow(MapCursor& cursor) {
  if (++cursor.row >= kHalfBlocks) {
    cursor.row = 0;
    ++cursor.column;
  }
}

void editMap(int topRow) {
  MapCursor cursor{0, kFirstUserCodeBlock};
  for (bool editing = true; editing;) {
    drawCell(cursor, topRow, true);
    MapCursor old = cursor;
    switch (readScreenKey()) {
      case platform::kKeyEnter: {
        bool& flag = mapOf(cursor.code())[cursor.block()];
        flag = !flag;
        nextRow(cursor);
        break;
      }
      case kExtendedKey | platform::kScanRight: ++cursor.column; break;
      case kExtendedKey | platform::kScanLeft: cursor.column += 3; break;
      case kExtendedKey | platform::kScanDown: nextRow(cursor); break;
      case kExtendedKey | platform::kScanUp:
        if (--cursor.row < 0) {
          cursor.row = kHalfBlocks - 1;
          cursor.column += 3;
        }
        break;
      case platform::kKeyEscape: editing = false; break;
      default: break;
    }
    normaliseCursor(cursor);
    drawCell(old, topRow, false);
    platform::delayMs(20);
  }
}

// The map as text lines, for the log only.
void logMap() {
  ScreenOutputScope logOnly(false);
  writeText("             CODE segment                            DATA segment             ");
  for (int i = 0; i < kHalfBlocks; ++i) {
    int upper = i + kHalfBlocks;
    std::string line = blockRangeLabel(i) + ownerText(target.codeBlockMap[i]) + "  ";
    line += blockRangeLabel(upper) + ownerText(target.codeBlockMap[upper]) + "      ";
    line += blockRangeLabel(i) + ownerText(target.dataBlockMap[i]) + "  ";
    line += blockRangeLabel(upper) + ownerText(target.dataBlockMap[upper]);
    writeLine(line);
  }
}

void showMap() {
  int topRow = drawMapScreen();
  if (target.workMode) editMap(topRow);
  logMap();
  if (screenOutput) platform::screenGotoXY(1, topRow + 18);
  setColour(kNormalColour);
}

// MAPCODEn=ON, MAPDATAn=OFF and the like, blanks already removed.
Status setOneBlock(const std::string& line) {
  size_t equals = line.find('=', 8);
  bool wellPlaced = equals != std::string::npos && equals <= 10;
  std::string memory = line.substr(3, 4);
  std::string number = wellPlaced ? line.substr(7, equals - 7) : "";
  std::string setting = wellPlaced ? line.substr(equals + 1, 3) : "";
  int32_t block = wellPlaced ? parseMapNumber(number) : -1;
  bool on = setting == "ON";
  bool known = on || setting == "OFF";
  if (known && memory == "CODE" && block >= kFirstUserCodeBlock && block < kBlockCount) {
    target.codeBlockMap[block] = on;
  } else if (known && memory == "DATA" && block >= 0 && block < kBlockCount) {
    target.dataBlockMap[block] = on;
  } else {
    return fail(Error::Syntax);
  }
  return Status::Done;
}

}  // namespace

Status handleMap(const CommandRow&) {
  std::string line = removeBlanks(commandLine);
  if (line == "MAP") {
    showMap();
  } else if (target.workMode) {
    return setOneBlock(line);
  }
  return Status::Done;
}
