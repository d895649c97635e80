#include "pod/pod_screen.h"

#include <cstdint>

#include "console/output.h"
#include "platform/charset.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

std::string pcText(std::string_view utf8) {
  std::string text;
  for (size_t i = 0; i < utf8.size();) {
    auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte < 0x80) {
      text += static_cast<char>(byte);
      ++i;
      continue;
    }
    int length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
    uint32_t codePoint = byte & (0x3F >> (length - 1));
    for (int k = 1; k < length && i + k < utf8.size(); ++k)
      codePoint = codePoint << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    int character = platform::pcCharacterOfCodePoint(codePoint);
    text += character < 0 ? '?' : static_cast<char>(character);
    i += static_cast<size_t>(length);
  }
  return text;
}

void putText(int column, int row, std::string_view text) {
  if (!screenOutput) return;
  platform::screenGotoXY(column, row);
  platform::screenWrite(text);
}

int readScreenKey() {
  int key = platform::readKey();
  if (key == 0) return kExtendedKey | platform::readKey();
  if (key == '\n') return platform::kKeyEnter;
  return key;
}
