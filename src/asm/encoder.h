// The line encoder: one source line becomes the bytes of one instruction, or
// an ORG, DB or DW directive. It builds a pattern from the mnemonic and the
// class letters of the three operands and looks it up in a fixed table; the
// row found places the operand values. It knows nothing of addresses, so
// relative operands are the displacement byte as written.
#pragma once
#include <cstdint>
#include <string_view>

#include "console/errors.h"

// An error the encoder found, in the order found.
struct EncodingError {
  Error error;
  bool onOperand2;  // 77h on the second operand, which the screen follows with an empty row
};

struct EncodedLine {
  uint8_t bytes[3] = {0, 0, 0};  // opcode first
  uint8_t length = 0;            // 0: the line was refused (70h or 77h among the errors)
  bool isOrg = false;
  uint16_t orgAddress = 0;
  EncodingError errors[4] = {};
  uint8_t errorCount = 0;

  void addError(Error error, bool onOperand2 = false) {
    if (errorCount < 4) errors[errorCount++] = {error, onOperand2};
  }
};

// Encodes one line, printing nothing. The errors: 70h when the line is
// refused, 76h for a register above R7 and 77h for an operand above FFh:
// operands 2 and 3 still encode with their low byte, while operand 1 above
// FFh where it fills one byte (SJMP 1FEH, CLR 100H, MOV 100H,A, DB 100H)
// refuses the line.
EncodedLine assembleLine(std::string_view line);
