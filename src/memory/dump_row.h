// One line of a memory listing, built in place: dumps print a row at a time
// and a full 64-KB listing must not allocate per row.
#pragma once
#include <cstddef>
#include <cstdint>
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
