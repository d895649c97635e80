#include "platform/charset.h"

namespace platform {

namespace {
// Glyphs of the PC character set. Bytes 32..126 are ASCII; the rest are the
// pictures the PC shows for them (byte 0 and byte 255 show as blanks).
const char* const kLowGlyphs[32] = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼"};
// Entry 0 is byte 127, so byte 128 is entry 1 and byte 255 is entry 128, the last.
const char* const kHighGlyphs[129] = {
    "⌂",
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", " "};

// ASCII glyphs as texts of one character each.
struct AsciiGlyphs {
  // The second char stays zero and ends the text, so glyphOf can return a plain C string.
  char texts[95][2];
};

AsciiGlyphs makeAsciiGlyphs() {
  AsciiGlyphs glyphs{};
  for (int c = 32; c < 127; ++c) glyphs.texts[c - 32][0] = static_cast<char>(c);
  return glyphs;
}

const AsciiGlyphs kAsciiGlyphs = makeAsciiGlyphs();

const char* glyphOf(uint8_t character) {
  if (character < 32) return kLowGlyphs[character];
  if (character < 127) return kAsciiGlyphs.texts[character - 32];
  return kHighGlyphs[character - 127];
}

// Code point of a UTF-8 glyph of the table (all are well formed).
uint32_t codePointOf(const char* glyph) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(glyph);
  if (bytes[0] < 0x80) return bytes[0];
  int extra = bytes[0] >= 0xF0 ? 3 : bytes[0] >= 0xE0 ? 2 : 1;
  // The shift leaves the payload bits of the lead byte: é is C3h A9h, so extra is 1, the mask 1Fh,
  // and 3 << 6 | 29h gives E9h.
  uint32_t value = bytes[0] & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) value = value << 6 | (bytes[i] & 0x3F);
  return value;
}
}  // namespace

const char* cp437CharacterUtf8(uint8_t character) { return glyphOf(character); }

std::string cp437TextToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (c >= 32 && c < 127)
      out += static_cast<char>(c);
    else
      out += glyphOf(c);
  }
  return out;
}

int cp437CharacterOfCodePoint(uint32_t codePoint) {
  for (int c = 128; c < 255; ++c)
    if (codePointOf(glyphOf(static_cast<uint8_t>(c))) == codePoint) return c;
  if (codePoint == 0xA0) return 255;  // the no-break space, shown as a blank
  return -1;
}

size_t readUtf8Sequence(std::string_view text, size_t& length, uint32_t& codePoint) {
  const auto at = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  length = 0;
  codePoint = 0;
  if (text.empty()) return 0;
  const unsigned char lead = at(0);
  // C0h and C1h could only start overlong forms and F5h and up lie beyond Unicode, so they start
  // no sequence, like ASCII and continuation bytes.
  length = lead >= 0xC2 && lead <= 0xDF   ? 2
           : lead >= 0xE0 && lead <= 0xEF ? 3
           : lead >= 0xF0 && lead <= 0xF4 ? 4
                                          : 0;
  if (length == 0) return 0;
  codePoint = lead & (0x7F >> length);
  size_t good = 1;
  // Stops at the end of the text or at the first byte that is no continuation: E2h 96h alone sets
  // length to 3 and returns 2.
  for (; good < length && good < text.size() && (at(good) & 0xC0) == 0x80; ++good)
    codePoint = codePoint << 6 | (at(good) & 0x3F);
  return good;
}

std::string utf8TextToCp437(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t length = 0;
    uint32_t codePoint = 0;
    const size_t good = readUtf8Sequence(text.substr(i), length, codePoint);
    const int character = length != 0 && good == length ? cp437CharacterOfCodePoint(codePoint) : -1;
    if (character < 0) {
      out += text[i];
      ++i;
    } else {
      out += static_cast<char>(character);
      i += length;
    }
  }
  return out;
}

}  // namespace platform
