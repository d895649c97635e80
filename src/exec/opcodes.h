// The one table of the 8051 instruction set: for every opcode its length,
// its machine cycles and the pattern of its text. The simulator takes the
// length and cycles from it, the disassembler the text, and the tests check
// both against independent tools, so the three cannot drift apart.
//
// Text patterns are the instruction text with operand fields:
//   %r  the register of the opcode: Rn when bit 3 is set, else @R0/@R1
//   %d  first operand byte as a direct address (SFR name or two hex digits)
//   %D  second operand byte as a direct address
//   %b  first operand byte as a bit address (bit name or two hex digits)
//   %i  first operand byte as two hex digits (immediates, relative offsets)
//   %I  second operand byte as two hex digits
//   %p  the 11-bit page address of AJMP and ACALL: opcode bits 7-5, then %i
//   %w  both operand bytes as four hex digits, first byte first
#pragma once
#include <array>
#include <cstdint>

struct OpcodeInfo {
  uint8_t length;   // 1..3 bytes
  uint8_t cycles;   // machine cycles: 1, 2 or 4
  const char* text; // pattern, see above
};

namespace opcode_detail {

struct RegisterRow {
  const char* text;
  uint8_t length;
  uint8_t cycles;
};

// The columns 6h-Fh of each row of the opcode map act on @Ri (6h, 7h) or Rn.
constexpr RegisterRow kRegisterRows[16] = {
    {"INC %r", 1, 1},       {"DEC %r", 1, 1},        {"ADD A,%r", 1, 1},  {"ADDC A,%r", 1, 1},
    {"ORL A,%r", 1, 1},     {"ANL A,%r", 1, 1},      {"XRL A,%r", 1, 1},  {"MOV %r,#%i", 2, 1},
    {"MOV %d,%r", 2, 2},    {"SUBB A,%r", 1, 1},     {"MOV %r,%d", 2, 2}, {"CJNE %r,#%i,%I", 3, 2},
    {"XCH A,%r", 1, 1},     {"DJNZ %r,%i", 2, 2},    {"MOV A,%r", 1, 1},  {"MOV %r,A", 1, 1},
};

struct SingleOpcode {
  uint8_t opcode;
  uint8_t length;
  uint8_t cycles;
  const char* text;
};

constexpr SingleOpcode kSingleOpcodes[] = {
    {0x00, 1, 1, "NOP"},           {0x02, 3, 2, "LJMP %w"},       {0x03, 1, 1, "RR A"},
    {0x04, 1, 1, "INC A"},         {0x05, 2, 1, "INC %d"},        {0x10, 3, 2, "JBC %b,%I"},
    {0x12, 3, 2, "LCALL %w"},      {0x13, 1, 1, "RRC A"},         {0x14, 1, 1, "DEC A"},
    {0x15, 2, 1, "DEC %d"},        {0x20, 3, 2, "JB %b,%I"},      {0x22, 1, 2, "RET"},
    {0x23, 1, 1, "RL A"},          {0x24, 2, 1, "ADD A,#%i"},     {0x25, 2, 1, "ADD A,%d"},
    {0x30, 3, 2, "JNB %b,%I"},     {0x32, 1, 2, "RETI"},          {0x33, 1, 1, "RLC A"},
    {0x34, 2, 1, "ADDC A,#%i"},    {0x35, 2, 1, "ADDC A,%d"},     {0x40, 2, 2, "JC %i"},
    {0x42, 2, 1, "ORL %d,A"},      {0x43, 3, 2, "ORL %d,#%I"},    {0x44, 2, 1, "ORL A,#%i"},
    {0x45, 2, 1, "ORL A,%d"},      {0x50, 2, 2, "JNC %i"},        {0x52, 2, 1, "ANL %d,A"},
    {0x53, 3, 2, "ANL %d,#%I"},    {0x54, 2, 1, "ANL A,#%i"},     {0x55, 2, 1, "ANL A,%d"},
    {0x60, 2, 2, "JZ %i"},         {0x62, 2, 1, "XRL %d,A"},      {0x63, 3, 2, "XRL %d,#%I"},
    {0x64, 2, 1, "XRL A,#%i"},     {0x65, 2, 1, "XRL A,%d"},      {0x70, 2, 2, "JNZ %i"},
    {0x72, 2, 2, "ORL C,%b"},      {0x73, 1, 2, "JMP @A+DPTR"},   {0x74, 2, 1, "MOV A,#%i"},
    {0x75, 3, 2, "MOV %d,#%I"},    {0x80, 2, 2, "SJMP %i"},       {0x82, 2, 2, "ANL C,%b"},
    {0x83, 1, 2, "MOVC A,@A+PC"},  {0x84, 1, 4, "DIV AB"},        {0x85, 3, 2, "MOV %D,%d"},
    {0x90, 3, 2, "MOV DPTR,#%w"},  {0x92, 2, 2, "MOV %b,C"},      {0x93, 1, 2, "MOVC A,@A+DPTR"},
    {0x94, 2, 1, "SUBB A,#%i"},    {0x95, 2, 1, "SUBB A,%d"},     {0xA0, 2, 2, "ORL C,/%b"},
    {0xA2, 2, 1, "MOV C,%b"},      {0xA3, 1, 2, "INC DPTR"},      {0xA4, 1, 4, "MUL AB"},
    {0xA5, 1, 1, "DB A5"},         {0xB0, 2, 2, "ANL C,/%b"},     {0xB2, 2, 1, "CPL %b"},
    {0xB3, 1, 1, "CPL C"},         {0xB4, 3, 2, "CJNE A,#%i,%I"}, {0xB5, 3, 2, "CJNE A,%d,%I"},
    {0xC0, 2, 2, "PUSH %d"},       {0xC2, 2, 1, "CLR %b"},        {0xC3, 1, 1, "CLR C"},
    {0xC4, 1, 1, "SWAP A"},        {0xC5, 2, 1, "XCH A,%d"},      {0xD0, 2, 2, "POP %d"},
    {0xD2, 2, 1, "SETB %b"},       {0xD3, 1, 1, "SETB C"},        {0xD4, 1, 1, "DA A"},
    {0xD5, 3, 2, "DJNZ %d,%I"},    {0xD6, 1, 1, "XCHD A,%r"},     {0xD7, 1, 1, "XCHD A,%r"},
    {0xE0, 1, 2, "MOVX A,@DPTR"},  {0xE2, 1, 2, "MOVX A,%r"},     {0xE3, 1, 2, "MOVX A,%r"},
    {0xE4, 1, 1, "CLR A"},         {0xE5, 2, 1, "MOV A,%d"},      {0xF0, 1, 2, "MOVX @DPTR,A"},
    {0xF2, 1, 2, "MOVX %r,A"},     {0xF3, 1, 2, "MOVX %r,A"},     {0xF4, 1, 1, "CPL A"},
    {0xF5, 2, 1, "MOV %d,A"},
};

// Every slot is filled once: by the page loops (AJMP, ACALL), by the
// register columns, or by one entry of kSingleOpcodes. A slot filled twice
// or left empty stops the build: the table is made at compile time, and the
// throw is no constant expression.
constexpr std::array<OpcodeInfo, 256> buildOpcodeTable() {
  std::array<OpcodeInfo, 256> table{};
  const auto fill = [&table](int opcode, OpcodeInfo info) {
    if (table[opcode].text) throw "an opcode slot is filled twice";
    table[opcode] = info;
  };
  for (int page = 0; page < 8; ++page) {
    fill(page * 32 + 0x01, {2, 2, "AJMP %p"});
    fill(page * 32 + 0x11, {2, 2, "ACALL %p"});
  }
  for (int row = 0; row < 16; ++row) {
    for (int column = 6; column < 16; ++column) {
      // Row D's @Ri columns are XCHD, a single opcode: DJNZ takes only Rn.
      if (row == 0xD && column < 8) continue;
      const RegisterRow& r = kRegisterRows[row];
      fill(row * 16 + column, {r.length, r.cycles, r.text});
    }
  }
  for (const SingleOpcode& s : kSingleOpcodes) fill(s.opcode, {s.length, s.cycles, s.text});
  for (const OpcodeInfo& info : table) {
    if (!info.text) throw "an opcode slot is left empty";
  }
  return table;
}

}  // namespace opcode_detail

inline constexpr std::array<OpcodeInfo, 256> opcodeTable = opcode_detail::buildOpcodeTable();
