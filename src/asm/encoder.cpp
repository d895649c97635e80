/*
 * Turns one source line into at most three bytes by table lookup instead of code for each
 * instruction. assembleLine reads the mnemonic and three operands, adding a class letter to the
 * pattern and storing a value for each; findPattern then picks the row, and encode places the
 * values as the row's Layout says. Oversized second and third operands are cut while they are
 * read, but operand 1 is checked only after the lookup, because its limit depends on the row. A
 * length still 0 at the end means that nothing was encoded, and becomes the error for an unknown
 * instruction.
 */
#include "asm/encoder.h"

#include <string>

#include "asm/scanner.h"
#include "console/errors.h"

namespace {

// In the notes below, b(n) is the low byte of operand n, hi(n) its high byte and r(n) its low
// three bits. An instruction operand that a layout does not mention is already settled by the
// opcode, as A is in MOV A,#5. A new layout needs a case in encode, and one in operand1IsAByte if
// it stores operand 1 in a single byte.
enum class Layout : uint8_t {
  kPlain,           // opcode
  kReg1,            // opcode + r(1)
  kReg2,            // opcode + r(2)
  kByte1,           // opcode, b(1)
  kByte2,           // opcode, b(2)
  kReg1Byte2,       // opcode + r(1), b(2)
  kReg2Byte1,       // opcode + r(2), b(1)
  kByte1Byte2,      // opcode, b(1), b(2)
  kByte2Byte1,      // opcode, b(2), b(1): MOV direct,direct puts the source first
  kByte2Byte3,      // opcode, b(2), b(3)
  kReg1Byte2Byte3,  // opcode + r(1), b(2), b(3)
  kPage,            // opcode + 32 * bits 8..10 of operand 1, b(1)
  kLong1,           // opcode, hi(1), b(1)
  kLong2,           // opcode, hi(2), b(2): MOV DPTR,#data16
  kOrg,
  kDataByte,
  kDataWord,
};

// The opcode is a base to which encode adds register or page bits: DEC R5 finds DECREE and gives
// 18H + 5 = 1DH. The ORG, DB and DW rows hold 0 there, which encode does not use.
struct PatternRow {
  const char* pattern;  // mnemonic and three class letters
  uint8_t opcode;
  Layout layout;
};

using enum Layout;

// An absent operand counts as class E, so NOP is NOPEEE. Direct, bit and jump addresses share the
// class "-"; the other letters tell such forms apart, as in MOV-AE (direct address) and MOV-CE
// (bit address).
constexpr PatternRow kPatterns[] = {
    {"CLRAEE", 0xE4, kPlain},      {"CLRCEE", 0xC3, kPlain},     {"CPLAEE", 0xF4, kPlain},
    {"CPLCEE", 0xB3, kPlain},      {"DAAEE", 0xD4, kPlain},      {"DECAEE", 0x14, kPlain},
    {"DIV*EE", 0x84, kPlain},      {"INCAEE", 0x04, kPlain},     {"INCDEE", 0xA3, kPlain},
    {"JMP3EE", 0x73, kPlain},      {"MOVCA3E", 0x93, kPlain},    {"MOVCA4E", 0x83, kPlain},
    {"MOVXA2E", 0xE0, kPlain},     {"MOVX2AE", 0xF0, kPlain},    {"MUL*EE", 0xA4, kPlain},
    {"NOPEEE", 0x00, kPlain},      {"RETEEE", 0x22, kPlain},     {"RETIEEE", 0x32, kPlain},
    {"RLAEE", 0x23, kPlain},       {"RLCAEE", 0x33, kPlain},     {"RRAEE", 0x03, kPlain},
    {"RRCAEE", 0x13, kPlain},      {"SETBCEE", 0xD3, kPlain},    {"SWAPAEE", 0xC4, kPlain},

    {"DECREE", 0x18, kReg1},       {"DEC1EE", 0x16, kReg1},      {"INCREE", 0x08, kReg1},
    {"INC1EE", 0x06, kReg1},       {"MOVRAE", 0xF8, kReg1},      {"MOV1AE", 0xF6, kReg1},
    {"MOVX1AE", 0xF2, kReg1},

    {"ADDARE", 0x28, kReg2},       {"ADDA1E", 0x26, kReg2},      {"ADDCARE", 0x38, kReg2},
    {"ADDCA1E", 0x36, kReg2},      {"ANLARE", 0x58, kReg2},      {"ANLA1E", 0x56, kReg2},
    {"MOVARE", 0xE8, kReg2},       {"MOVA1E", 0xE6, kReg2},      {"MOVXA1E", 0xE2, kReg2},
    {"ORLARE", 0x48, kReg2},       {"ORLA1E", 0x46, kReg2},      {"SUBBARE", 0x98, kReg2},
    {"SUBBA1E", 0x96, kReg2},      {"XCHARE", 0xC8, kReg2},      {"XCHA1E", 0xC6, kReg2},
    {"XCHDA1E", 0xD6, kReg2},      {"XRLARE", 0x68, kReg2},      {"XRLA1E", 0x66, kReg2},

    {"ANL-AE", 0x52, kByte1},      {"CLR-EE", 0xC2, kByte1},     {"CPL-EE", 0xB2, kByte1},
    {"DEC-EE", 0x15, kByte1},      {"INC-EE", 0x05, kByte1},     {"JC-EE", 0x40, kByte1},
    {"JNC-EE", 0x50, kByte1},      {"JNZ-EE", 0x70, kByte1},     {"JZ-EE", 0x60, kByte1},
    {"MOV-AE", 0xF5, kByte1},      {"MOV-CE", 0x92, kByte1},     {"ORL-AE", 0x42, kByte1},
    {"POP-EE", 0xD0, kByte1},      {"PUSH-EE", 0xC0, kByte1},    {"SETB-EE", 0xD2, kByte1},
    {"SJMP-EE", 0x80, kByte1},     {"XRL-AE", 0x62, kByte1},

    {"ADDA-E", 0x25, kByte2},      {"ADDA#E", 0x24, kByte2},     {"ADDCA-E", 0x35, kByte2},
    {"ADDCA#E", 0x34, kByte2},     {"ANLA-E", 0x55, kByte2},     {"ANLA#E", 0x54, kByte2},
    {"ANLC-E", 0x82, kByte2},      {"ANLC/E", 0xB0, kByte2},     {"MOVA-E", 0xE5, kByte2},
    {"MOVA#E", 0x74, kByte2},      {"MOVC-E", 0xA2, kByte2},     {"ORLA-E", 0x45, kByte2},
    {"ORLA#E", 0x44, kByte2},      {"ORLC-E", 0x72, kByte2},     {"ORLC/E", 0xA0, kByte2},
    {"SUBBA-E", 0x95, kByte2},     {"SUBBA#E", 0x94, kByte2},    {"XCHA-E", 0xC5, kByte2},
    {"XRLA-E", 0x65, kByte2},      {"XRLA#E", 0x64, kByte2},

    {"DJNZR-E", 0xD8, kReg1Byte2}, {"MOVR-E", 0xA8, kReg1Byte2}, {"MOVR#E", 0x78, kReg1Byte2},
    {"MOV1-E", 0xA6, kReg1Byte2},  {"MOV1#E", 0x76, kReg1Byte2},

    {"MOV-RE", 0x88, kReg2Byte1},  {"MOV-1E", 0x86, kReg2Byte1},

    {"ANL-#E", 0x53, kByte1Byte2}, {"DJNZ--E", 0xD5, kByte1Byte2}, {"JB--E", 0x20, kByte1Byte2},
    {"JBC--E", 0x10, kByte1Byte2}, {"JNB--E", 0x30, kByte1Byte2},  {"MOV-#E", 0x75, kByte1Byte2},
    {"ORL-#E", 0x43, kByte1Byte2}, {"XRL-#E", 0x63, kByte1Byte2},  {"MOV--E", 0x85, kByte2Byte1},

    {"CJNEA--", 0xB5, kByte2Byte3}, {"CJNEA#-", 0xB4, kByte2Byte3},

    {"CJNER#-", 0xB8, kReg1Byte2Byte3}, {"CJNE1#-", 0xB6, kReg1Byte2Byte3},

    {"ACALL-EE", 0x11, kPage},     {"AJMP-EE", 0x01, kPage},

    {"LCALL-EE", 0x12, kLong1},    {"LJMP-EE", 0x02, kLong1},    {"MOVD#E", 0x90, kLong2},

    {"ORG-EE", 0x00, kOrg},        {"DB-EE", 0x00, kDataByte},   {"DW-EE", 0x00, kDataWord},
};

// The whole string must match, so a surplus operand finds no row: NOP A gives NOPAEE. The result
// points into the static table and stays valid.
const PatternRow* findPattern(const std::string& pattern) {
  for (const PatternRow& row : kPatterns)
    if (pattern == row.pattern) return &row;
  return nullptr;
}

uint8_t low(uint16_t value) { return static_cast<uint8_t>(value); }
uint8_t high(uint16_t value) { return static_cast<uint8_t>(value >> 8); }
uint8_t reg(uint16_t value) { return static_cast<uint8_t>(value & 7); }

// Sets all three bytes, with 0 in those the instruction does not use; length says how many of them
// count.
void place(EncodedLine& out, uint8_t length, uint8_t opcode, uint8_t second = 0, uint8_t third = 0) {
  out.length = length;
  out.bytes[0] = opcode;
  out.bytes[1] = second;
  out.bytes[2] = third;
}

// v is indexed by operand number, so v[0] is unused. Adding a register cannot overflow the opcode:
// the highest base, F8H, plus 7 is FFH.
void encode(const PatternRow& row, const uint16_t (&v)[4], EncodedLine& out) {
  uint8_t op = row.opcode;
  switch (row.layout) {
    case kPlain: place(out, 1, op); break;
    case kReg1: place(out, 1, op + reg(v[1])); break;
    case kReg2: place(out, 1, op + reg(v[2])); break;
    case kByte1: place(out, 2, op, low(v[1])); break;
    case kByte2: place(out, 2, op, low(v[2])); break;
    case kReg1Byte2: place(out, 2, op + reg(v[1]), low(v[2])); break;
    case kReg2Byte1: place(out, 2, op + reg(v[2]), low(v[1])); break;
    case kByte1Byte2: place(out, 3, op, low(v[1]), low(v[2])); break;
    // MOV 30H,40H becomes 85 40 30.
    case kByte2Byte1: place(out, 3, op, low(v[2]), low(v[1])); break;
    case kByte2Byte3: place(out, 3, op, low(v[2]), low(v[3])); break;
    case kReg1Byte2Byte3: place(out, 3, op + reg(v[1]), low(v[2]), low(v[3])); break;
    // Bits 11..15 are dropped unchecked: the encoder does not know the page
    // the instruction will stand in.
    case kPage: place(out, 2, static_cast<uint8_t>(op + 32 * ((v[1] >> 8) & 7)), low(v[1])); break;
    // The high byte comes first: LJMP 1234H is 02 12 34.
    case kLong1: place(out, 3, op, high(v[1]), low(v[1])); break;
    case kLong2: place(out, 3, op, high(v[2]), low(v[2])); break;
    case kOrg:
      // Length 1 only marks the line as accepted; ORG writes nothing.
      out.length = 1;
      out.isOrg = true;
      out.orgAddress = v[1];
      break;
    case kDataByte: place(out, 1, low(v[1])); break;
    case kDataWord: place(out, 2, high(v[1]), low(v[1])); break;
  }
}

// Layouts that place operand 1 in one byte: a direct address, a bit
// address, a relative offset or a DB byte. A larger value would be written
// cut to its low byte (SJMP 200 as a jump to itself).
bool operand1IsAByte(Layout layout) {
  switch (layout) {
    case kByte1:
    case kReg2Byte1:
    case kByte1Byte2:
    case kByte2Byte1:
    case kDataByte: return true;
    // In the remaining layouts operand 1 is a wider address or word (page, long, ORG, DW), a
    // register number, or no stored value at all.
    default: return false;
  }
}

}  // namespace

EncodedLine assembleLine(std::string_view line) {
  size_t position = 0;
  std::string pattern = nextAsmToken(line, position);
  uint16_t values[4] = {0, 0, 0, 0};
  EncodedLine out;
  for (int i = 1; i <= 3; ++i) {
    std::string token = nextAsmToken(line, position);
    AsmOperand operand = classifyOperand(token);
    // Only a token without a class is tried as an SFR name, so A remains the accumulator class and
    // is not looked up as an address.
    if (operand.cls == kNoClass) lookUpSfrName(token, operand);
    if (isNameReference(operand)) rejectNameReference(token, operand);
    // An operand still without a class adds no letter: MOV A with such a second operand gives
    // MOVAE, which no row holds.
    if (operand.cls != kNoClass) pattern += operand.cls;

    // The error does not stop the encoding: MOV A,R9 is reported and encoded as R1, E9H. An
    // operand adds at most one error in this loop and the code after it at most one more, so the
    // four slots of EncodedLine suffice.
    if (i < 3 && operand.cls == 'R' && operand.value > 7) {
      out.addError(Error::OperandNumberTooBig);
      operand.value &= 7;
    }
    if (i < 3 && operand.cls == '1' && operand.value > 1) {
      out.addError(Error::OperandNumberTooBig);
      operand.value &= 1;
    }
    // MOV DPTR,#data16 alone keeps 16 bits here. The test relies on the pattern already holding
    // the letters of both operands, so it must follow the append above. Elsewhere the value is
    // cut: MOV A,#123H reports the error and gives 74 23.
    if (i == 2 && operand.value > 0xFF && pattern != "MOVD#") {
      out.addError(Error::OperandValueTooBig, true);
      operand.value &= 0xFF;
    }
    if (i == 3 && operand.value > 0xFF) {
      out.addError(Error::OperandValueTooBig);
      operand.value &= 0xFF;
    }
    values[i] = operand.value;
  }

  const PatternRow* row = findPattern(pattern);
  if (row && operand1IsAByte(row->layout) && values[1] > 0xFF) {
    // The instruction exists, its operand does not fit: that is the error,
    // and nothing is written.
    out.addError(Error::OperandValueTooBig);
    return out;
  }
  if (row) encode(*row, values, out);
  // MOV A,ACC has no opcode of its own: E5 E0 is not a valid instruction.
  if (pattern == "MOVA-E" && low(values[2]) == 0xE0) {
    // The bytes keep E5 E0; the zero length alone marks the line as refused and triggers the error
    // below.
    out.length = 0;
    out.isOrg = false;
  }
  // Reached with length 0 when no row matched, which includes an empty or comment-only line
  // (pattern EEE), or after the MOV A,ACC case.
  if (out.length == 0) out.addError(Error::NoSuchInstruction);
  return out;
}
