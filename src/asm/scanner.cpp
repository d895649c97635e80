#include "asm/scanner.h"

#include "dasm/disassembler.h"

namespace {

bool isSeparator(char c) { return c == ' ' || c == ',' || c == '\t' || c == ';'; }

// The value of c as a digit of radix (10 or 16), or -1.
int digitValue(char c, unsigned radix) {
  if (c >= '0' && c <= '9') return c - '0';
  if (radix == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The classes that are a number and nothing else: a bad number leaves them
// unrecognised.
bool needsValidNumber(char cls) { return cls == '-' || cls == 'R' || cls == '#' || cls == '/'; }

bool carriesNumber(char cls) { return needsValidNumber(cls) || cls == '1'; }

// Reads the digits of token from the last one back to firstDigit (0-based),
// each weighing radix^k modulo 65536, and nothing from the seventh decimal
// digit on (hexadecimal weights reach 0 by themselves). The
// reading stops at the first character that is no digit of the radix; the
// number is valid when every character was a digit and there was one.
bool readNumber(std::string_view token, size_t firstDigit, uint16_t& value) {
  unsigned radix = 16;
  std::string_view digits = token;
  if (!digits.empty() && digits.back() == 'T') {
    radix = 10;
    digits.remove_suffix(1);
  } else if (!digits.empty() && digits.back() == 'H') {
    digits.remove_suffix(1);
  }
  uint32_t sum = 0;
  uint32_t weight = 1;
  value = 0;
  if (digits.size() <= firstDigit) return false;
  constexpr size_t kDecimalDigitsThatCount = 6;
  for (size_t i = digits.size(), k = 0; i-- > firstDigit; ++k) {
    int digit = digitValue(digits[i], radix);
    if (digit < 0) {
      value = static_cast<uint16_t>(sum);
      return false;
    }
    sum = (sum + static_cast<uint32_t>(digit) * weight) % 65536;
    weight = (radix == 10 && k + 1 >= kDecimalDigitsThatCount) ? 0 : (weight * radix) % 65536;
  }
  value = static_cast<uint16_t>(sum);
  return true;
}

}  // namespace

std::string nextAsmToken(std::string_view line, size_t& position) {
  while (position < line.size() && (line[position] == ' ' || line[position] == ',' || line[position] == '\t'))
    ++position;
  if (position < line.size() && line[position] == ';') {
    position = line.size();
    return {};
  }
  std::string token;
  while (position < line.size() && !isSeparator(line[position])) {
    char c = line[position++];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    token += c;
  }
  return token;
}

AsmOperand classifyOperand(std::string_view token) {
  AsmOperand operand;
  if (token.empty()) {
    operand.cls = 'E';
    return operand;
  }
  char first = token[0];
  char second = token.size() > 1 ? token[1] : '\0';
  if (first >= '0' && first <= '9')
    operand.cls = '-';
  else if (first == '.')
    operand.cls = kPlainNameClass;
  else if (first == '/')
    operand.cls = second == '.' ? kComplementNameClass : '/';
  else if (first == '#')
    operand.cls = second == '.' ? kImmediateNameClass : '#';

  if (token == "A")
    operand.cls = 'A';
  else if (token == "AB")
    operand.cls = '*';
  else if (token == "DPTR" || token == "DPT")
    operand.cls = 'D';
  else if (token == "C")
    operand.cls = 'C';
  else if (token.size() == 2 && first == 'R')
    operand.cls = 'R';
  else if (token == "@R0" || token == "@R1")
    operand.cls = '1';
  else if (token == "@DPTR" || token == "@DPT")
    operand.cls = '2';
  else if (token == "@A+DPTR" || token == "@A+DPT")
    operand.cls = '3';
  else if (token == "@A+PC")
    operand.cls = '4';

  // Every operand is read as a number, past its prefix ("#", "/", "R" or
  // "@"): that is where a register's digit and @R1's 1 come from.
  bool valid = readNumber(token, operand.cls == '-' ? 0 : 1, operand.value);
  if (!valid && needsValidNumber(operand.cls)) operand.cls = kNoClass;
  if (!carriesNumber(operand.cls)) operand.value = 0;
  return operand;
}

void lookUpSfrName(std::string_view token, AsmOperand& operand) {
  for (const NameEntry& entry : sfrNames) {
    if (token == entry.name) {
      operand.cls = '-';
      operand.value = entry.address;
      return;
    }
  }
}

bool isNameReference(const AsmOperand& operand) {
  return operand.cls == kPlainNameClass || operand.cls == kImmediateNameClass ||
         operand.cls == kComplementNameClass;
}

void rejectNameReference(std::string& token, AsmOperand& operand) {
  switch (operand.cls) {
    case kPlainNameClass: token = "Error_name"; break;
    case kImmediateNameClass: token = "#Error_name"; break;
    case kComplementNameClass: token = "/Error_name"; break;
    default: return;
  }
  operand.cls = 'X';
  operand.value = 0;
}
