// The lexical layer of the command language: the tokenizer, the number
// syntax and its readers, and the location splitter of the commands that
// read their operands from the line text.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The next token of text from position (0-based, in/out), upper-cased.
// Blanks, "," and TAB are skipped first; ";" ends the text; "=" is a token
// of its own; a token ends before a blank, ",", TAB, ";" or "=".
std::string nextToken(std::string_view text, size_t& position);

// Hex digits with an optional final H, or decimal digits with a final T.
bool isNumber(std::string_view token);
// The value modulo 65536 (only the last digits count); 0 when not a number.
uint16_t numberValue(std::string_view token);
// The exact value as high and low byte. Reports 80h for a bad digit and 81h
// above FFFFh and returns false, which fails the command (low := 0, high
// untouched).
bool parseNumberBytes(std::string_view token, uint8_t& high, uint8_t& low);
// parseNumberBytes as one 16-bit value; value := low byte result on failure.
bool parseNumberWord(std::string_view token, uint16_t& value);
// MAP's reader: the value, or -1 after reporting 80h or 81h, when the text
// itself becomes " off". Sets no flag.
int32_t parseMapNumber(std::string& text);

bool startsWith(std::string_view text, std::string_view head);
bool endsWith(std::string_view text, std::string_view tail);

// Every blank removed, cut to the line limit.
std::string removeBlanks(std::string_view text);

// The form of a location: one address, "first TO last" or "first LEN n".
enum class RangeForm : uint8_t { Single, To, Length };

struct LocationOperands {
  std::string operand1 = "0";
  std::string operand2 = "0";
  RangeForm form = RangeForm::Single;
  bool withValues = false;  // an "=" ended the location
  bool ok = true;           // false after a ninth operand character (80h reported)
};

// Splits the blank-free text that follows the command word into one or two
// operands around "TO" or "LEN", stopping at "=".
LocationOperands splitLocation(std::string_view text);
// The last address of a "start LEN length" location: start + length - 1,
// which lies below start for a length of 0 (and is -1 from 0000h). Reports
// 81h and returns false (the command fails) when the end lies beyond FFFFh.
bool lengthRangeEnd(uint16_t start, uint16_t length, int& end);

// A location read whole from the blank-free text: its form, its numbers as
// typed (second is the TO address or the length) and whether values follow.
struct Location {
  RangeForm form = RangeForm::Single;
  bool withValues = false;
  uint16_t first = 0;
  uint16_t second = 0;
};
// The one reader of a location: splitLocation, then both numbers. False
// after the error is reported (80h, 81h): the command fails.
bool readLocation(std::string_view text, Location& location);
