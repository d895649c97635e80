// Every instruction the disassembler shows, typed back into the assembler,
// gives the bytes it came from. The two sides spell two things differently
// on purpose, and only these are rewritten: the assembler knows no bit names
// (a bit is written as its address), and a hexadecimal number that starts
// with a letter needs a leading 0 to be read as a number.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asm/encoder.h"
#include "console/output.h"
#include "dasm/disassembler.h"
#include "support/session.h"

namespace {

// Which operand (0-based) of an opcode is a bit address, or -1.
int bitOperandOf(uint8_t opcode) {
  switch (opcode) {
    case 0x10: case 0x20: case 0x30: case 0x92: case 0xB2: case 0xC2: case 0xD2: return 0;
    case 0x72: case 0x82: case 0xA0: case 0xA2: case 0xB0: return 1;
    default: return -1;
  }
}

const NameEntry* bitNamed(const std::string& name) {
  for (const NameEntry& entry : bitNames)
    if (name == entry.name) return &entry;
  return nullptr;
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// The disassembler's numbers are two or four hex digits.
bool isDisassembledNumber(const std::string& text) {
  if (text.size() != 2 && text.size() != 4) return false;
  for (char c : text)
    if (!isHexDigit(c)) return false;
  return true;
}

// bitAddress is the operand's byte when the operand is a bit, else -1. Bit
// EAh has no name and shows as the number EA, as bit AFh shows by its name
// EA: the byte tells which of the two was meant.
std::string rewriteOperand(std::string operand, int bitAddress) {
  std::string prefix;
  if (!operand.empty() && (operand[0] == '#' || operand[0] == '/')) {
    prefix = operand.substr(0, 1);
    operand.erase(0, 1);
  }
  if (bitAddress >= 0 && operand != hexByteText(static_cast<uint8_t>(bitAddress))) {
    if (const NameEntry* bit = bitNamed(operand)) return prefix + "0" + hexByteText(bit->address);
  }
  if (isDisassembledNumber(operand) && operand[0] >= 'A') operand = "0" + operand;
  return prefix + operand;
}

std::string typedBack(const std::string& disassembly, uint8_t opcode, uint8_t first) {
  size_t blank = disassembly.find(' ');
  // "AB" of MUL and DIV is no number.
  if (blank == std::string::npos || opcode == 0x84 || opcode == 0xA4) return disassembly;
  std::string line = disassembly.substr(0, blank + 1);
  std::string operands = disassembly.substr(blank + 1);
  int index = 0;
  size_t start = 0;
  for (;;) {
    size_t comma = operands.find(',', start);
    std::string operand = operands.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    line += rewriteOperand(operand, index == bitOperandOf(opcode) ? first : -1);
    if (comma == std::string::npos) break;
    line += ',';
    start = comma + 1;
    ++index;
  }
  return line;
}

std::string hexBytes(const uint8_t* bytes, int length) {
  std::string text;
  for (int i = 0; i < length; ++i) text += (i ? " " : "") + hexByteText(bytes[i]);
  return text;
}

// One instruction: "" when it comes back as it was, else what went wrong.
std::string roundTrip(uint8_t opcode, uint8_t first, uint8_t second) {
  uint8_t original[3] = {opcode, first, second};
  Disassembly shown = disassemble(opcode, first, second);
  std::string line = typedBack(shown.text, opcode, first);
  EncodedLine encoded = assembleLine(line);
  std::string expected = hexBytes(original, shown.length);
  std::string got = hexBytes(encoded.bytes, encoded.length);
  if (got == expected) return {};
  return shown.text + " typed as " + line + ": " + got + ", expected " + expected;
}

TEST(AsmRoundTrip, EveryDisassembledInstructionAssemblesToItsBytes) {
  korvel_test::resetSystem();
  int checked = 0, mismatches = 0;
  for (int opcode = 0; opcode < 256; ++opcode) {
    if (opcode == 0xA5) continue;  // no instruction: the disassembler shows DB A5
    int length = disassemble(static_cast<uint8_t>(opcode), 0, 0).length;
    int firsts = length >= 2 ? 256 : 1;
    for (int first = 0; first < firsts; ++first) {
      // MOV A,ACC is the one form the assembler refuses by rule.
      if (opcode == 0xE5 && first == 0xE0) continue;
      std::vector<int> seconds = {0x00};
      if (length == 3) seconds = {0x00, 0x5A, 0xA5, 0xFF, first};
      for (int second : seconds) {
        std::string fault = roundTrip(static_cast<uint8_t>(opcode), static_cast<uint8_t>(first),
                                      static_cast<uint8_t>(second));
        ++checked;
        if (!fault.empty() && ++mismatches <= 20) ADD_FAILURE() << fault;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(checked, 50000);
}

}  // namespace
