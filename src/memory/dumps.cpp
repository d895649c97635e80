// CDUMP, DDUMP and PBYTE: code and external data memory shown by location or
// range, PBYTE also writing the value list. Named inside a value list (the
// data sink) the displays hand their bytes to the value list instead of
// printing them, which is how one line copies bytes from one memory into the
// other.
#include "console/dump_row.h"
#include "console/errors.h"
#include "console/handlers.h"
#include "console/output.h"
#include "console/state.h"
#include "memory/locations.h"
#include "pod/link.h"
#include "target/access.h"
#include "target/target.h"

namespace {

struct DumpStyle {
  bool code;   // CDUMP reads code memory, DDUMP and PBYTE external data
  bool pbyte;  // PBYTE's command word and row layout
};

constexpr DumpStyle kCdump{true, false};
constexpr DumpStyle kDdump{false, false};
constexpr DumpStyle kPbyte{false, true};

// The hex part of a row is padded to this width, so that the character
// column always starts in column 64.
constexpr size_t kHexPartWidth = 63;
constexpr uint8_t kRowsPerScreen = 23;

// A single location saves the address exchange when the cursor already
// stands there.
void aimUnlessCurrent(uint16_t location) {
  if (target.accessAddress != location || !target.podAddressKnown) setAccessAddress(location);
}

void appendAddress(DumpRow& row, uint16_t address) {
  row.appendHex(static_cast<uint8_t>(address >> 8));
  row.appendHex(static_cast<uint8_t>(address));
}

Status showOneLocation(const DumpStyle& style, uint16_t location) {
  aimUnlessCurrent(location);
  uint8_t value = style.code ? readCodeNext() : readDataHere();
  if (dataSink) return dataSink->push(value) ? Status::Done : Status::Failed;
  DumpRow row;
  appendAddress(row, location);
  row.append("H:   ");
  row.appendHex(value);
  if (style.pbyte) {
    row.append('H');
    row.padTo(row.length + 52);
  } else {
    row.padTo(kHexPartWidth);
    row.append(dumpCharacter(value));
  }
  writeDataLine(row.view());
  return Status::Done;
}

constexpr RowLayout kDumpRows{4, "  ", " ", "", " _ ", "", "", true, kHexPartWidth, ""};
constexpr RowLayout kPbyteRows{4, "   ", "", "H ", " _  ", "", "", false, 0, ""};

// The rows of a range: sixteen cells each, a first row that starts inside
// its sixteen shown with blank cells in front, a page prompt after every 23
// printed rows and ESC tested at every row end. A link that fails ends it.
Status showRange(const DumpStyle& style, uint16_t first, int last) {
  setAccessAddress(first);
  if (linkFailed()) return Status::Failed;
  const RowLayout& layout = style.pbyte ? kPbyteRows : kDumpRows;
  uint8_t rowsShown = 0;
  uint8_t values[16];
  int skipped = first % 16;
  int count = 0;
  for (int address = first; address <= last; ++address) {
    uint8_t value = style.code ? readCodeNext() : readDataNext();
    if (linkFailed()) return Status::Failed;
    if (dataSink) {
      if (!dataSink->push(value)) return Status::Failed;
      continue;
    }
    values[count++] = value;
    if ((address + 1) % 16 != 0 && address != last) continue;
    if (escapePressed()) return Status::Done;
    uint16_t rowAddress = static_cast<uint16_t>(address & 0xFFF0);
    writeDataLine(formatRow(layout, rowAddress, skipped, std::span(values, count)).view());
    skipped = count = 0;
    if (++rowsShown >= kRowsPerScreen) {
      if (pagePrompt()) return Status::Done;
      rowsShown = 0;
    }
  }
  return Status::Done;
}

// A write needs at least one value: an "=" whose items produced no byte
// (two quotes with nothing between them, a nested command that collected
// nothing) is refused rather than writing whatever an earlier line left.
bool haveValues() {
  if (!valueList.empty()) return true;
  reportError(Error::Syntax);
  return false;
}

Status writeOneLocation(uint16_t location) {
  if (!haveValues()) return Status::Failed;
  aimUnlessCurrent(location);
  uint8_t value = valueList[0];
  writeDataHere(value);
  return Status::Done;
}

// The values repeat over the range as typed: the pod's reply to a write
// changes the model's byte but not the list used by the following passes.
Status writeRange(uint16_t first, int last) {
  if (!haveValues()) return Status::Failed;
  setAccessAddress(first);
  if (linkFailed()) return Status::Failed;
  size_t entry = 0;
  for (int address = first; address <= last; ++address, entry = (entry + 1) % valueList.size()) {
    if (escapePressed()) return Status::Done;
    uint8_t value = valueList[entry];
    writeDataNext(value);
    if (linkFailed()) return Status::Failed;
  }
  return Status::Done;
}

Status runDumpCommand(const DumpStyle& style) {
  MemoryLocations locations;
  if (!readMemoryLocations(style.pbyte, locations)) return Status::Failed;
  bool single = locations.form == RangeForm::Single;
  // Only PBYTE writes: the values after a CDUMP or DDUMP location ask for
  // nothing.
  if (locations.withValues) {
    if (!style.pbyte) return Status::Done;
    return single ? writeOneLocation(locations.first) : writeRange(locations.first, locations.last);
  }
  return single ? showOneLocation(style, locations.first) : showRange(style, locations.first, locations.last);
}

}  // namespace

Status handleCdump(const CommandRow&) { return runDumpCommand(kCdump); }
Status handleDdump(const CommandRow&) { return runDumpCommand(kDdump); }
Status handlePbyte(const CommandRow&) { return runDumpCommand(kPbyte); }
