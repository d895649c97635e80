// The line encoder: one source line becomes the bytes of one instruction, or
// an ORG, DB or DW directive. It builds a pattern from the mnemonic and the
// class letters of the three operands and looks it up in a fixed table; the
// row found places the operand values. It knows nothing of addresses, so
// relative operands are the displacement byte as written.
#pragma once
#include <cstdint>
#include <string_view>

struct EncodedLine {
  uint8_t bytes[3] = {0, 0, 0};  // opcode first
  uint8_t length = 0;            // 0: the line was refused (70h or 77h reported)
  bool isOrg = false;
  uint16_t orgAddress = 0;
};

// Encodes one line. Reports 70h when the line is refused, 76h for a register
// above R7 and 77h for an operand above FFh: operands 2 and 3 still encode
// with their low byte, while operand 1 above FFh where it fills one byte
// (SJMP 1FEH, CLR 100H, MOV 100H,A, DB 100H) refuses the line.
EncodedLine assembleLine(std::string_view line);
