#include "platform/charset.h"

namespace platform {

namespace {
// Glyphs of the PC character set. Bytes 32..126 are ASCII; the rest are the
// pictures the PC shows for them.
const char* const kLowGlyphs[32] = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼"};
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
char asciiGlyphs[95][2];
bool asciiReady = false;
}  // namespace

const char* pcCharacterUtf8(uint8_t character) {
  if (character < 32) return kLowGlyphs[character];
  if (character >= 127) return kHighGlyphs[character - 127];
  if (!asciiReady) {
    for (int i = 0; i < 95; ++i) {
      asciiGlyphs[i][0] = static_cast<char>(32 + i);
      asciiGlyphs[i][1] = 0;
    }
    asciiReady = true;
  }
  return asciiGlyphs[character - 32];
}

std::string pcTextToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (c >= 32 && c < 127)
      out += static_cast<char>(c);
    else
      out += pcCharacterUtf8(c);
  }
  return out;
}

}  // namespace platform
