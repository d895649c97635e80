// The assembler's reader of one source line: it cuts the line into the
// mnemonic and its operands and gives each operand a one-letter class and a
// value. The class letters are the alphabet of the instruction patterns, so
// this reader alone decides which operand forms the assembler accepts.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Operand classes. kNoClass marks an operand that is not recognised at all;
// the three name-reference classes only live between classifyOperand and
// rejectNameReference, which turns them into 'X'.
constexpr char kNoClass = '\0';
constexpr char kPlainNameClass = '.';
constexpr char kImmediateNameClass = '$';
constexpr char kComplementNameClass = '~';

struct AsmOperand {
  char cls = kNoClass;  // "E - A * D C R 1 2 3 4 # / X", or kNoClass
  uint16_t value = 0;   // 0 unless the class carries a number
};

// The next token of line from position (0-based, in/out), a to z
// upper-cased. Blanks, commas and TABs separate tokens; ";" starts a comment
// that runs to the end of the line. Empty when the line has no more tokens.
std::string nextAsmToken(std::string_view line, size_t& position);

// The class and value of one token.
AsmOperand classifyOperand(std::string_view token);

// Class '-' and the direct address when token is one of the SFR names;
// otherwise operand stays as it is.
void lookUpSfrName(std::string_view token, AsmOperand& operand);

bool isNameReference(const AsmOperand& operand);

// Names written with a leading "." reach the assembler only when no symbol
// replaced them; they are always refused: the class becomes 'X' (which no
// pattern holds) and the token reads "Error_name".
void rejectNameReference(std::string& token, AsmOperand& operand);
