#include <gtest/gtest.h>

#include "console/errors.h"
#include "console/state.h"
#include "console/tokens.h"
#include "support/session.h"

namespace {

TEST(Tokenizer, SkipsSeparatorsAndStopsAtComment) {
  // nextToken() moves position past what it has read, so these calls depend on each other. Letters
  // come back in upper case, "=" is a token of its own, and "ef gh" behind the semicolon is not
  // returned.
  std::string line = " ,\tab=cd;ef gh";
  size_t position = 0;
  EXPECT_EQ(nextToken(line, position), "AB");
  EXPECT_EQ(nextToken(line, position), "=");
  EXPECT_EQ(nextToken(line, position), "CD");
  EXPECT_EQ(nextToken(line, position), "");  // ";" ends the line
  EXPECT_EQ(position, line.size());
  EXPECT_EQ(nextToken(line, position), "");
}

struct NumberCase {
  const char* token;
  bool number;
  uint16_t value;
};

// numberValue() keeps the low 16 bits: 12345H gives 2345h. A long decimal number is first cut to
// its last six digits, so 1234567T becomes 234567 and then 37959, where the plain remainder would
// be 54919. ACC and B count as numbers because their letters are hex digits.
TEST(Numbers, SyntaxAndModularValue) {
  const NumberCase cases[] = {
      {"0", true, 0},          {"ACC", true, 0x0ACC},  {"B", true, 0x0B},
      {"F", true, 0x0F},       {"1fh", true, 0x1F},    {"100T", true, 100},
      {"65536T", true, 0},     {"12345H", true, 0x2345}, {"H", false, 0},
      {"T", false, 0},         {"12G", false, 0},      {"1AT", false, 0},
      {"", false, 0},          {"999999T", true, static_cast<uint16_t>(999999 % 65536)},
      {"1234567T", true, static_cast<uint16_t>(234567 % 65536)},
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(isNumber(c.token), c.number) << c.token;
    EXPECT_EQ(numberValue(c.token), c.value) << c.token;
  }
}

TEST(Numbers, ExactReaderReportsBadDigitsAndOverflow) {
  korvel_test::startSession();
  struct {
    const char* token;
    bool ok;
    uint16_t value;
  } cases[] = {{"0", true, 0},     {"FFFF", true, 0xFFFF}, {"0001234", true, 0x1234},
               {"65535T", true, 0xFFFF}, {"10000", false, 0}, {"65536T", false, 0},
               {"1G", false, 0},   {"1fH", false, 0},      {"12H", true, 0x12}};
  for (const auto& c : cases) {
    uint16_t value = 0x5555;
    EXPECT_EQ(parseNumberWord(c.token, value), c.ok) << c.token;
    EXPECT_EQ(value, c.value) << c.token;
  }
  EXPECT_EQ(korvel_test::output(""),
            "ERROR 81: Syntax error\nERROR 81: Syntax error\nERROR 80: Syntax error\nERROR 80: Syntax error\n");
}

TEST(Numbers, ErrorLinesOfTheExactReaders) {
  korvel_test::startSession();
  uint8_t high = 0x77, low = 0x77;
  parseNumberBytes("10000", high, low);
  EXPECT_EQ(high, 0x77);  // left alone on failure
  EXPECT_EQ(low, 0);
  parseNumberBytes("XY", high, low);
  std::string text = "12G";
  EXPECT_EQ(parseMapNumber(text), -1);
  EXPECT_EQ(text, " off");
  text = "1234";
  EXPECT_EQ(parseMapNumber(text), 0x1234);
  EXPECT_EQ(korvel_test::run(""),
            "ERROR 81: Syntax error\nERROR 80: Syntax error\nERROR 80: Syntax error\n");
}

TEST(ErrorReporter, ClassTextOfEveryHighDigit) {
  const char* expected[16] = {"Serial link", "Unknown", "Unknown", "File", "DOS",
                              "Unknown", "Read/Write", "ASM syntax", "Syntax", "Macro",
                              "Unknown", "Unknown", "Unknown", "Unknown", "Unknown", "Unknown"};
  // The high digit alone picks the text: digit 8 makes code 8Eh, which must give Syntax.
  for (int digit = 0; digit < 16; ++digit)
    EXPECT_STREQ(errorClassText(static_cast<uint8_t>(digit << 4 | 0x0E)), expected[digit]);
}

struct LocationCase {
  const char* text;
  const char* operand1;
  const char* operand2;
  RangeForm form;
  bool withValues;
  bool ok;
};

TEST(LocationSplitter, OperandsAndKinds) {
  korvel_test::startSession();
  const LocationCase cases[] = {
      {"100", "100", "0", RangeForm::Single, false, true},
      {"100TO200", "100", "200", RangeForm::To, false, true},
      {"100LEN10", "100", "10", RangeForm::Length, false, true},
      {"100LENGTH10", "100", "GTH10", RangeForm::Length, false, true},
      {"100=1,2", "100", "0", RangeForm::Single, true, true},
      {"1TO2=5", "1", "2", RangeForm::To, true, true},
      {"1LEN2=5", "1", "2", RangeForm::Length, true, true},
      {"", "", "0", RangeForm::Single, false, true},
      {"123456789", "0", "0", RangeForm::Single, false, false},
      {"1TO123456789", "1", "0", RangeForm::To, false, false},
  };
  for (const LocationCase& c : cases) {
    LocationOperands result = splitLocation(c.text);
    EXPECT_EQ(result.operand1, c.operand1) << c.text;
    EXPECT_EQ(result.operand2, c.operand2) << c.text;
    EXPECT_EQ(result.form, c.form) << c.text;
    EXPECT_EQ(result.withValues, c.withValues) << c.text;
    EXPECT_EQ(result.ok, c.ok) << c.text;
  }
}

}  // namespace
