/*
 * Feeds single source lines to the assembler and checks three results: the machine code bytes, the
 * error codes reported, and whether the line was an ORG. A helper assembles a line, has its errors
 * printed, then takes the screen text and picks the codes out of it, so the errors are judged as
 * the user sees them. The table test runs every row through that helper. The other two tests cover
 * the address set by ORG and the exact rows printed after an error.
 */
#include <gtest/gtest.h>

#include <string>

#include "asm/asm_command.h"
#include "asm/encoder.h"
#include "console/output.h"
#include "platform/screen.h"
#include "support/session.h"

namespace {

std::string hexBytes(const EncodedLine& encoded) {
  std::string text;
  for (int i = 0; i < encoded.length; ++i) text += (i ? " " : "") + hexByteText(encoded.bytes[i]);
  return text;
}

// The error codes a piece of screen text holds, in order ("76 77").
std::string errorCodes(const std::string& screenText) {
  // Each match is at the start of "ERROR ", six characters long, so the two characters at offset 6
  // are the code. "ERROR 77: ASM syntax error" gives "77", and two such reports give "77 77".
  std::string codes;
  for (size_t at = screenText.find("ERROR "); at != std::string::npos; at = screenText.find("ERROR ", at + 1))
    codes += (codes.empty() ? "" : " ") + screenText.substr(at + 6, 2);
  return codes;
}

struct Encoded {
  std::string bytes;
  std::string errors;
  std::string screen;
  EncodedLine line;
};

// The screen text is taken twice: the first take discards what earlier output left behind, so the
// codes found afterwards belong to this line alone.
Encoded encode(const std::string& line) {
  platform::plainViewTake();
  Encoded result;
  result.line = assembleLine(line);
  reportEncodingErrors(result.line);
  platform::plainViewEmitAll();
  platform::screenClear();
  result.screen = platform::plainViewTake();
  // An ORG line yields an address instead of code, so its bytes read as empty, just like those of
  // a refused line. Callers tell the two apart by isOrg.
  result.bytes = result.line.isOrg ? "" : hexBytes(result.line);
  result.errors = errorCodes(result.screen);
  return result;
}

// Bytes and errors are independent: a row with both, such as CJNE A,#100H,100H, is reported twice
// and still encoded with the cut values.
struct LineCase {
  const char* line;
  const char* bytes;   // empty: refused
  const char* errors;  // the codes reported, in order
};

TEST(AsmEncoder, LinesAndTheirBytes) {
  // Numbers are hexadecimal unless marked otherwise: SJMP 200 exceeds FFh and is refused, while
  // #10T is decimal and gives 0A. AJMP and ACALL keep the low eleven bits of the operand: 0FFFH
  // leaves 7FFh, whose top three bits go into the opcode (01 becomes E1) and whose low byte is FF.
  // Register digits above 7 are reported but keep their low three bits, so RA encodes as R2, FA.
  // MOV 30H,40H puts the source byte first.
  const LineCase cases[] = {
      {"NOP", "00", ""},
      {"NOP 5", "", "70"},
      {"MOV A,R7", "EF", ""},
      {"MOV R7,#0FFH", "7F FF", ""},
      {"MOV 30H,40H", "85 40 30", ""},
      {"MOV DPTR,#4000H", "90 40 00", ""},
      {"MOV DPTR,#12345H", "90 23 45", ""},
      {"LJMP 4000H", "02 40 00", ""},
      {"LCALL 0FFFFH", "12 FF FF", ""},
      {"AJMP 4000H", "01 00", ""},
      {"AJMP 0FFFH", "E1 FF", ""},
      {"ACALL 0FFFH", "F1 FF", ""},
      {"SJMP 0FEH", "80 FE", ""},
      {"JB 20H,10H", "20 20 10", ""},
      {"CJNE A,#5,0F0H", "B4 05 F0", ""},
      {"CJNE R3,#5,10H", "BB 05 10", ""},
      {"CJNE @R1,#5,10H", "B7 05 10", ""},
      {"CJNE A,P1,10H", "B5 90 10", ""},
      {"DJNZ R2,0FEH", "DA FE", ""},
      {"DJNZ 30H,0FEH", "D5 30 FE", ""},
      // Operand 1 above FFh where it fills one byte refuses the line;
      // operands 2 and 3 above FFh are reported and cut to their low byte.
      {"SJMP 1FEH", "", "77"},
      {"SJMP 200", "", "77"},
      {"MOV 1E0H,A", "", "77"},
      {"CLR 100H", "", "77"},
      {"MOV 130H,R1", "", "77"},
      {"MOV 130H,40H", "", "77"},
      {"JB 120H,10H", "", "77"},
      {"DB 141H", "", "77"},
      {"LJMP 1FEH", "02 01 FE", ""},
      {"DW 1FEH", "01 FE", ""},
      {"JB 20H,1FEH", "20 20 FE", "77"},
      {"CJNE A,#1,100H", "B4 01 00", "77"},
      {"CJNE A,#100H,100H", "B4 00 00", "77 77"},
      {"ADD A,#100H", "24 00", "77"},
      {"MOV A,ACC", "", "70"},
      {"MOV A,0E0H", "", "70"},
      {"MOV A,1E0H", "", "77 70"},
      {"MOV A,B", "E5 F0", ""},
      {"PUSH ACC", "C0 E0", ""},
      {"MOV R8,A", "F8", "76"},
      {"MOV RA,A", "FA", "76"},
      {"MOV A,R9", "E9", "76"},
      {"DB 41H", "41", ""},
      {"DW 4000H", "40 00", ""},
      {"DB #5", "", "70"},
      {"DB 1,2", "", "70"},
      {"DB", "", "70"},
      {"PUSH R0", "", "70"},
      {"JMP 4000H", "", "70"},
      {"CALL 4000H", "", "70"},
      {"MOV A,.X", "", "70"},
      {"MOV A,#.X", "", "70"},
      {"ANL C,/.X", "", "70"},
      {"MOV @R2,A", "", "70"},
      {"SETB P1.0", "", "70"},
      {"SETB P1", "D2 90", ""},
      {"MOV A,FFH", "", "70"},
      {"CJNE A,#1,2,3", "B4 01 02", ""},
      {"; only a comment", "", "70"},
      {"", "", "70"},
      {"MOV C,0E7H", "A2 E7", ""},
      {"MOV 0E7H,C", "92 E7", ""},
      {"ANL C,/20H", "B0 20", ""},
      {"ORL C,/20H", "A0 20", ""},
      {"mov a,@r1", "E7", ""},
      {"MOV A #5", "74 05", ""},
      {"MOV A,,#5 ; load", "74 05", ""},
      {"MOV A,#10T", "74 0A", ""},
      {"MOV A,#FF", "74 FF", ""},
      {"MOV 30H,#5", "75 30 05", ""},
      {"MOV @R0,#5", "76 05", ""},
      {"MOV R1,30H", "A9 30", ""},
      {"MOV 30H,R1", "89 30", ""},
      {"MOV 30H,@R1", "87 30", ""},
      {"INC DPT", "A3", ""},
      {"JMP @A+DPT", "73", ""},
      {"MOVC A,@A+PC", "83", ""},
      {"MOVX A,@DPTR", "E0", ""},
      {"MOVX @R1,A", "F3", ""},
      {"MUL AB", "A4", ""},
      {"XCHD A,@R0", "D6", ""},
      {"XCH A,@R0", "C6", ""},
  };
  korvel_test::resetSystem();
  for (const LineCase& c : cases) {
    Encoded result = encode(c.line);
    EXPECT_EQ(result.bytes, c.bytes) << c.line;
    EXPECT_EQ(result.errors, c.errors) << c.line;
    // Needed because an ORG line would also show empty bytes and could pass for a refused row.
    EXPECT_FALSE(result.line.isOrg) << c.line;
  }
}

TEST(AsmEncoder, OrgMovesTheAddressAndWritesNothing) {
  korvel_test::resetSystem();
  Encoded result = encode("ORG 100");
  EXPECT_TRUE(result.line.isOrg);
  // The operand has no H suffix and is still read as hexadecimal.
  EXPECT_EQ(result.line.orgAddress, 0x100);
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(encode("ORG 0FFFFH").line.orgAddress, 0xFFFF);
  EXPECT_EQ(encode("ORG FFFF").errors, "70");  // a number begins with a digit
}

TEST(AsmEncoder, AnOperandTwoErrorIsFollowedByAnEmptyLine) {
  korvel_test::resetSystem();
  // What comes next on the screen shows whether an empty row stands between.
  auto screenAfter = [](const char* line) {
    platform::plainViewTake();
    reportEncodingErrors(assembleLine(line));
    writeLine("next");
    platform::plainViewEmitAll();
    platform::screenClear();
    return platform::plainViewTake();
  };
  // The oversized value is operand 2 here but operand 3 in the CJNE line below, which reports the
  // same code without the empty row.
  EXPECT_EQ(screenAfter("ADD A,#100H"), "ERROR 77: ASM syntax error\n\nnext\n");
  EXPECT_EQ(screenAfter("CJNE A,#1,100H"), "ERROR 77: ASM syntax error\nnext\n");
  EXPECT_EQ(screenAfter("MOV R8,A"), "ERROR 76: ASM syntax error\nnext\n");
}

}  // namespace
