// XBYTE: external data memory shown by address or range, or written from the
// values after "=" with every byte read back and compared.
#include "console/dump_row.h"
#include "console/errors.h"
#include "console/handlers.h"
#include "console/output.h"
#include "console/params.h"
#include "memory/busy_notice.h"
#include "target/access.h"

namespace {

constexpr int kRowsPerScreen = 23;

void writeAddressLabel(uint16_t address) { writeLabel(hexWordText(address) + "H:"); }

void showOneAddress(uint16_t address) {
  writeAddressLabel(address);
  writeText("   ");
  writeHexByte(readDataHere());
  newLine();
}

constexpr RowLayout kXbyteRows{4, "   ", "", " ", "__ ", "   ", "", true, 0, "      "};

// Rows of sixteen cells aligned to sixteen: cells before the first address
// are "__ ", cells after the end are blank, and a character column follows.
// Each cell is shown as it is read, so an error of the link stands where
// the listing got to.
void showRange(uint16_t first, uint16_t end) {
  const RowLayout& layout = kXbyteRows;
  int skip = first % 16;
  int rowsShown = 1;
  uint16_t i = first;
  bool stop = false;
  DumpRow cellText, characters;
  while (!stop) {
    writeAddressLabel(static_cast<uint16_t>(i & 0xFFF0));
    writeText(layout.afterAddress);
    characters.clear();
    for (int cell = 0; cell < 16; ++cell) {
      cellText.clear();
      if (i > end) {
        cellText.append(layout.beyond);
      } else if (skip > 0) {
        appendMissingCell(cellText, characters, layout, cell);
        --skip;
      } else {
        appendByteCell(cellText, characters, layout, cell, readDataNext());
        if (i == 0xFFFF) stop = true;
        ++i;
      }
      writeText(cellText.view());
    }
    if (i > end) stop = true;
    DumpRow tail;
    finishRow(tail, characters, layout);
    writeLine(tail.view());
    if (escapePressed()) stop = true;
    if (++rowsShown > kRowsPerScreen) {
      if (pagePrompt()) stop = true;
      rowsShown = 1;
    }
  }
}

void reportMismatch(uint16_t address, uint8_t expected, uint8_t read) {
  reportError(Error::ReadBackDiffers);
  setColour(kLabelColour);
  writeText("Adress ");
  writeHexByte(static_cast<uint8_t>(address >> 8));
  writeHexByte(static_cast<uint8_t>(address));
  writeText("H, expected data ");
  writeHexByte(expected);
  writeText("H, read data ");
  writeHexByte(read);
  writeText("H");
  newLine();
}

// The values repeat over the range; each byte is read back at once and
// compared with the value typed, not with the pod's reply to the write: a pod
// answers a write with the byte its memory now holds, so memory that ignores
// writes (ROM, a missing chip) answers the old byte and reads it back too. A
// difference ends the command after the pass over the values in progress.
void writeAndCompare(uint16_t first, uint16_t end) {
  const CommandParameters& p = commandParameters;
  int noticeRow = showBusyNotice(first, end);
  uint16_t i = first;
  bool stop = false;
  while (!stop) {
    for (int v = 0; v < p.valueCount; ++v) {
      const uint8_t typed = static_cast<uint8_t>(p.numbers[v]);
      uint8_t stored = typed;
      writeDataHere(stored);
      uint8_t read = readDataNext();
      if (read != typed) {
        reportMismatch(i, typed, read);
        stop = true;
      }
      if (i == 0xFFFF) {
        stop = true;
        break;
      }
      ++i;
      if (i > end || escapePressed()) {
        stop = true;
        break;
      }
    }
  }
  removeBusyNotice(noticeRow);
}

}  // namespace

Status handleXbyte(const CommandRow&) {
  const CommandParameters& p = commandParameters;
  if (refuseUnusableArguments()) return Status::Failed;
  setAccessAddress(p.firstAddress);
  if (p.valueCount > 0)
    writeAndCompare(p.firstAddress, p.secondAddress);
  else if (p.firstAddress < p.secondAddress)
    showRange(p.firstAddress, p.secondAddress);
  else
    showOneAddress(p.firstAddress);
  return Status::Done;
}
