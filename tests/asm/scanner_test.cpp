/*
 * Checks how a line of assembler text is cut into tokens, and how one operand token becomes a
 * class letter with a 16-bit value. The token tests carry one position through repeated
 * nextAsmToken calls. The operand tests begin with classifyOperand, turn to the SFR names only if
 * it finds no class, and end with the name check, whose rejection rewrites the token itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asm/scanner.h"
#include "support/session.h"

namespace {

// The same position goes into each call, so a token starts where the last one ended. Asking for
// more tokens than the line holds yields empty strings, which the expected lists count on.
std::vector<std::string> tokensOf(const std::string& line, int count) {
  std::vector<std::string> tokens;
  size_t position = 0;
  for (int i = 0; i < count; ++i) tokens.push_back(nextAsmToken(line, position));
  return tokens;
}

using Tokens = std::vector<std::string>;

TEST(AsmTokens, SeparatorsCaseAndComments) {
  EXPECT_EQ(tokensOf("MOV A,#5 ; load", 5), (Tokens{"MOV", "A", "#5", "", ""}));
  EXPECT_EQ(tokensOf("mov a,@r1", 4), (Tokens{"MOV", "A", "@R1", ""}));
  EXPECT_EQ(tokensOf("MOV A #5", 3), (Tokens{"MOV", "A", "#5"}));
  EXPECT_EQ(tokensOf("\tMOV A,,#5;x y", 5), (Tokens{"MOV", "A", "#5", "", ""}));
  EXPECT_EQ(tokensOf("; MOV A,#5", 2), (Tokens{"", ""}));
  // Only a to z change case; "=" is no separator here.
  EXPECT_EQ(tokensOf("db 5=x", 3), (Tokens{"DB", "5=X", ""}));
}

struct ClassCase {
  const char* token;
  char cls;
  uint16_t value;
};

// The operand after the whole chain the encoder runs on it.
AsmOperand scanned(const std::string& text) {
  std::string token = text;
  AsmOperand operand = classifyOperand(token);
  // Runs only when no class was found: A keeps its class 'A', while P1 becomes the direct address
  // 90H.
  if (operand.cls == kNoClass) lookUpSfrName(token, operand);
  if (isNameReference(operand)) rejectNameReference(token, operand);
  return operand;
}

// Numbers are hex unless they end in T, so 10 is sixteen and 10T is ten. Long ones keep their
// tail: 12345H gives 2345H, 123456T gives 123456 - 65536 = 57920, and 1234567T gives 9447H, which
// is 234567 modulo 65536. A bare number must start with a digit, so FFH fails where 0FEH and #FFH
// pass.
TEST(AsmOperands, ClassesAndValues) {
  const ClassCase cases[] = {
      {"", 'E', 0},          {"A", 'A', 0},          {"AB", '*', 0},          {"DPTR", 'D', 0},
      {"DPT", 'D', 0},       {"C", 'C', 0},          {"@R0", '1', 0},         {"@R1", '1', 1},
      {"@R2", kNoClass, 0},  {"@DPTR", '2', 0},      {"@DPT", '2', 0},        {"@A+DPTR", '3', 0},
      {"@A+DPT", '3', 0},    {"@A+PC", '4', 0},      {"R5", 'R', 5},          {"R9", 'R', 9},
      {"RA", 'R', 10},       {"RX", kNoClass, 0},    {"R", kNoClass, 0},      {"R10", kNoClass, 0},
      {"#0FFH", '#', 0xFF},  {"#FFH", '#', 0xFF},    {"#FF", '#', 0xFF},      {"#10T", '#', 10},
      {"#", kNoClass, 0},    {"#H", kNoClass, 0},    {"#T", kNoClass, 0},     {"#5X", kNoClass, 0},
      {"/20H", '/', 0x20},   {"/", kNoClass, 0},     {"10T", '-', 10},        {"10", '-', 0x10},
      {"0FEH", '-', 0xFE},   {"123456T", '-', 57920}, {"1234567T", '-', 0x9447}, {"12345H", '-', 0x2345}, {"1FT", kNoClass, 0},
      {"FFH", kNoClass, 0},  {"1.5", kNoClass, 0},   {"P1", '-', 0x90},       {"P1.0", kNoClass, 0},
      {"ACC", '-', 0xE0},    {"B", '-', 0xF0},       {"RCAP2H", '-', 0xCB},   {"PCON", '-', 0x87},
      {"ACC.7", kNoClass, 0}, {"CY", kNoClass, 0},   {".LOOP", 'X', 0},       {"#.LOOP", 'X', 0},
      {"/.LOOP", 'X', 0},    {".", 'X', 0},
  };
  korvel_test::resetSystem();
  for (const ClassCase& c : cases) {
    AsmOperand operand = scanned(c.token);
    EXPECT_EQ(operand.cls, c.cls) << c.token;
    EXPECT_EQ(operand.value, c.value) << c.token;
  }
}

TEST(AsmOperands, NameReferencesAreRenamedWhenRejected) {
  const std::pair<const char*, const char*> cases[] = {
      {".LOOP", "Error_name"}, {"#.LOOP", "#Error_name"}, {"/.LOOP", "/Error_name"}};
  for (const auto& [text, renamed] : cases) {
    std::string token = text;
    AsmOperand operand = classifyOperand(token);
    ASSERT_TRUE(isNameReference(operand)) << text;
    rejectNameReference(token, operand);
    EXPECT_EQ(operand.cls, 'X');
    EXPECT_EQ(token, renamed);
  }
}

}  // namespace
