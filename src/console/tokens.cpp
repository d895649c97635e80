#include "console/tokens.h"

#include <cctype>
#include <optional>
#include <utility>

#include "console/errors.h"
#include "console/state.h"

namespace {

bool isSeparator(char c) { return c == ' ' || c == ',' || c == '\t' || c == ';' || c == '='; }

bool isHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// Empty text fails, so a lone "H" or "T" is not a number.
bool allOf(std::string_view text, bool (*test)(char)) {
  if (text.empty()) return false;
  for (char c : text)
    if (!test(c)) return false;
  return true;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// An empty result means that the text is used up. Successive calls on "db 10=ff ;x" give "DB",
// "10", "=", "FF" and then an empty token.
std::string nextToken(std::string_view text, size_t& position) {
  while (position < text.size() && (text[position] == ' ' || text[position] == ',' || text[position] == '\t'))
    ++position;
  std::string token;
  if (position >= text.size()) return token;
  if (text[position] == ';') {
    // Moving to the end makes later calls with this position return empty tokens too, so nothing
    // behind the ";" is read.
    position = text.size();
    return token;
  }
  if (text[position] == '=') {
    ++position;
    return "=";
  }
  while (position < text.size() && !isSeparator(text[position])) {
    token += static_cast<char>(std::toupper(static_cast<unsigned char>(text[position])));
    ++position;
  }
  return token;
}

// The last character picks the digit set: "12T" is decimal and "1AH" hex, but "1AT" fails because
// A is not a decimal digit.
bool isNumber(std::string_view token) {
  if (token.size() > 32) token = token.substr(0, 32);
  if (token.empty()) return false;
  char last = token.back();
  if (last == 'h' || last == 'H') return allOf(token.substr(0, token.size() - 1), isHexDigit);
  if (last == 't' || last == 'T') return allOf(token.substr(0, token.size() - 1), isDecimalDigit);
  return allOf(token, isHexDigit);
}

uint16_t numberValue(std::string_view token) {
  if (token.empty()) return 0;
  uint32_t sum = 0;
  char last = token.back();
  if (last == 'T' || last == 't') {
    std::string_view digits = token.substr(0, token.size() - 1);
    uint32_t weight = 1;
    for (size_t k = 0; k < digits.size(); ++k) {
      char c = digits[digits.size() - 1 - k];
      if (!isDecimalDigit(c)) return 0;
      // Only the last six decimal digits add to the sum, though those further left must still be
      // digits. Weights are kept modulo 65536: "100000T" gives 34464.
      if (k < 6) sum += static_cast<uint32_t>(c - '0') * weight;
      weight = (weight * 10) % 65536;
    }
    return static_cast<uint16_t>(sum % 65536);
  }
  std::string_view digits = token;
  if (last == 'H' || last == 'h') digits = token.substr(0, token.size() - 1);
  for (size_t k = 0; k < digits.size(); ++k) {
    int value = hexValue(digits[digits.size() - 1 - k]);
    if (value < 0) return 0;
    // Four hex digits fill 16 bits, so "12345H" gives 2345h.
    if (k < 4) sum += static_cast<uint32_t>(value) << (4 * k);
  }
  return static_cast<uint16_t>(sum % 65536);
}

namespace {

// Shared reader of parseNumberBytes and parseMapNumber: no error, a bad
// digit, or a value above FFFFh.
std::optional<Error> readExactNumber(std::string_view token, uint32_t& value) {
  if (token.size() > 32) token = token.substr(0, 32);
  value = 0;
  if (token == "0") return std::nullopt;
  unsigned radix = 16;
  std::string_view digits = token;
  if (!token.empty() && token.back() == 'T') {
    radix = 10;
    digits = token.substr(0, token.size() - 1);
  } else if (!token.empty() && token.back() == 'H') {
    digits = token.substr(0, token.size() - 1);
  }
  bool tooBig = false;
  for (char c : digits) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (radix == 16 && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return Error::Syntax;
    if (static_cast<unsigned>(digit) >= radix) return Error::Syntax;
    if (!tooBig) {
      value = value * radix + static_cast<uint32_t>(digit);
      if (value > 0xFFFF) tooBig = true;
    }
  }
  // An empty digit string reads as 0, as the exact reader has nothing to add.
  if (tooBig) return Error::NumberTooBig;
  return std::nullopt;
}

}  // namespace

bool parseNumberBytes(std::string_view token, uint8_t& high, uint8_t& low) {
  uint32_t value;
  if (std::optional<Error> error = readExactNumber(token, value)) {
    reportError(*error);
    low = 0;
    return false;
  }
  high = static_cast<uint8_t>(value >> 8);
  low = static_cast<uint8_t>(value);
  return true;
}

bool parseNumberWord(std::string_view token, uint16_t& value) {
  uint8_t high = 0, low = 0;
  bool ok = parseNumberBytes(token, high, low);
  value = ok ? static_cast<uint16_t>(high << 8 | low) : 0;
  return ok;
}

int32_t parseMapNumber(std::string& text) {
  uint32_t value;
  if (std::optional<Error> error = readExactNumber(text, value)) {
    reportError(*error);
    text = " off";
    return -1;
  }
  return static_cast<int32_t>(value);
}

bool startsWith(std::string_view text, std::string_view head) {
  return text.size() >= head.size() && text.substr(0, head.size()) == head;
}

bool endsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Only the space character goes; a TAB stays in the text.
std::string removeBlanks(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out += c;
  cutToLine(out);
  return out;
}

LocationOperands splitLocation(std::string_view text) {
  LocationOperands result;
  size_t position = 0;
  // One operand from position: up to the end, an "=" or, for the first one,
  // the range word TO or LEN. True when a second operand follows. An operand
  // of a ninth character reports 80h and keeps its "0".
  auto readOperand = [&](std::string& operand, bool first) {
    std::string accumulated;
    for (;;) {
      if (position >= text.size() || text[position] == '=') {
        result.withValues = position < text.size();
        operand = accumulated;
        return false;
      }
      for (auto [word, form] : {std::pair{std::string_view("TO"), RangeForm::To}, {"LEN", RangeForm::Length}}) {
        if (first && text.substr(position, word.size()) == word) {
          result.form = form;
          position += word.size();
          operand = accumulated;
          return true;
        }
      }
      if (accumulated.size() >= 8) {
        reportError(Error::Syntax);
        result.ok = false;
        return false;
      }
      accumulated += text[position++];
    }
  };
  if (readOperand(result.operand1, true)) readOperand(result.operand2, false);
  return result;
}

bool readLocation(std::string_view text, Location& location) {
  LocationOperands operands = splitLocation(text);
  if (!operands.ok) return false;
  location.form = operands.form;
  location.withValues = operands.withValues;
  return parseNumberWord(operands.operand1, location.first) && parseNumberWord(operands.operand2, location.second);
}

bool lengthRangeEnd(uint16_t start, uint16_t length, int& end) {
  end = start + length - 1;
  if (end > 0xFFFF) {
    reportError(Error::NumberTooBig);
    return false;
  }
  return true;
}
