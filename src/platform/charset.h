// The PC character set (code page 437) as UTF-8, for the terminal, the log
// and the plain text of batch mode.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// UTF-8 form of one PC character (control codes below 32 other than the
// printable glyphs are shown as their CP437 pictures).
const char* cp437CharacterUtf8(uint8_t character);
std::string cp437TextToUtf8(std::string_view text);
// The PC character (128..255) whose glyph is the given Unicode code point, or
// -1: how a key typed as UTF-8 on the host reaches the program.
int cp437CharacterOfCodePoint(uint32_t codePoint);
// The UTF-8 sequence at the head of text: length receives its length from
// the lead byte (2 to 4; 0 for a byte that starts none), codePoint its code
// point. Returns how many of its bytes are there and well formed, the lead
// byte included: length when the whole sequence is.
size_t readUtf8Sequence(std::string_view text, size_t& length, uint32_t& codePoint);
// Text that came in as UTF-8 (a script piped into the program): every
// well-formed sequence whose character the PC set has becomes that PC byte,
// and every other byte stays as it came, so a script written in the PC set
// itself means what it says too.
std::string utf8TextToCp437(std::string_view text);

}  // namespace platform
