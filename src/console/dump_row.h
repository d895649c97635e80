// One row of sixteen bytes of a memory listing, built in place (a full 64-KB
// listing must not allocate per row), in the layout of its command: CDUMP,
// DDUMP, PBYTE, XBYTE and IBYTE differ only in the pieces of their rows.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

struct DumpRow {
  char text[96];
  size_t length = 0;

  void clear() { length = 0; }
  void append(std::string_view part) {
    for (char c : part)
      if (length < sizeof text) text[length++] = c;
  }
  void append(char c) {
    if (length < sizeof text) text[length++] = c;
  }
  void appendHex(uint8_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    append(kDigits[value >> 4]);
    append(kDigits[value & 0x0F]);
  }
  void padTo(size_t width) {
    while (length < width && length < sizeof text) text[length++] = ' ';
  }
  std::string_view view() const { return {text, length}; }
};

// The character column shows control codes as "_" so that a listing never
// moves the cursor; every other byte is its PC character.
inline char dumpCharacter(uint8_t value) { return value < 0x20 ? '_' : static_cast<char>(value); }

// The pieces of one command's rows.
struct RowLayout {
  int addressDigits;               // 4: "0100H:", 2: "10H:"
  std::string_view afterAddress;   // between the address and the first cell
  std::string_view beforeByte;     // around the two hex digits of a byte
  std::string_view afterByte;
  std::string_view missing;        // a cell before the first address
  std::string_view beyond;         // a cell past the last ("": the row ends there)
  std::string_view afterEighth;    // after the eighth cell, the middle of the row
  bool characters;                 // a character column follows the cells
  size_t charactersAt;             // it starts here (0: straight after the cells)
  std::string_view charactersLead; // before it
};

inline void appendRowAddress(DumpRow& row, const RowLayout& layout, uint16_t rowAddress) {
  if (layout.addressDigits == 4) row.appendHex(static_cast<uint8_t>(rowAddress >> 8));
  row.appendHex(static_cast<uint8_t>(rowAddress));
  row.append("H:");
  row.append(layout.afterAddress);
}

// Cell index of the row (0 to 15); the characters gather in characters.
inline void appendByteCell(DumpRow& row, DumpRow& characters, const RowLayout& layout, int cell, uint8_t value) {
  row.append(layout.beforeByte);
  row.appendHex(value);
  row.append(layout.afterByte);
  if (layout.characters) characters.append(dumpCharacter(value));
  if (cell == 7) row.append(layout.afterEighth);
}

inline void appendMissingCell(DumpRow& row, DumpRow& characters, const RowLayout& layout, int cell) {
  row.append(layout.missing);
  if (layout.characters) characters.append('_');
  if (cell == 7) row.append(layout.afterEighth);
}

inline void finishRow(DumpRow& row, const DumpRow& characters, const RowLayout& layout) {
  if (!layout.characters) return;
  row.padTo(layout.charactersAt);
  row.append(layout.charactersLead);
  row.append(characters.view());
}

// A whole row: skipped cells before the first address, then the values, then
// (where the layout shows them) the cells beyond the last.
inline DumpRow formatRow(const RowLayout& layout, uint16_t rowAddress, int skipped, std::span<const uint8_t> values) {
  DumpRow row, characters;
  appendRowAddress(row, layout, rowAddress);
  int cell = 0;
  for (; cell < skipped; ++cell) appendMissingCell(row, characters, layout, cell);
  for (uint8_t value : values) appendByteCell(row, characters, layout, cell++, value);
  if (!layout.beyond.empty())
    for (; cell < 16; ++cell) row.append(layout.beyond);
  finishRow(row, characters, layout);
  return row;
}
