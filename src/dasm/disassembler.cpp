#include "dasm/disassembler.h"

#include "console/output.h"
#include "exec/opcodes.h"
#include "target/access.h"

namespace {

void appendName(std::string& text, const char* name, uint8_t address) {
  if (name)
    text += name;
  else
    appendHexByte(text, address);
}

// With bit 3 set the low three bits number the register, otherwise bit 0 does: ECh gives R4, E7h
// gives @R1.
void appendRegister(std::string& text, uint8_t opcode) {
  if (opcode & 0x08) {
    text += 'R';
    text += static_cast<char>('0' + (opcode & 0x07));
  } else {
    text += "@R";
    text += static_cast<char>('0' + (opcode & 0x01));
  }
}

}  // namespace

Disassembly disassemble(uint8_t opcode, uint8_t operand1, uint8_t operand2) {
  const OpcodeInfo& info = opcodeTable[opcode];
  Disassembly result{std::string(), info.length};
  for (const char* p = info.text; *p; ++p) {
    if (*p != '%') {
      result.text += *p;
      continue;
    }
    // The letter after "%" selects what is inserted; for d/D and i/I, lower case takes the first
    // operand byte and upper case the second.
    switch (*++p) {
      case 'r': appendRegister(result.text, opcode); break;
      case 'd': appendName(result.text, sfrName(operand1), operand1); break;
      case 'D': appendName(result.text, sfrName(operand2), operand2); break;
      case 'b': appendName(result.text, bitName(operand1), operand1); break;
      case 'i': appendHexByte(result.text, operand1); break;
      case 'I': appendHexByte(result.text, operand2); break;
      // The top three opcode bits are the high part of an 11-bit address: opcode 61h with operand
      // 23h gives 0323.
      case 'p':
        appendHexByte(result.text, static_cast<uint8_t>(opcode >> 5));
        appendHexByte(result.text, operand1);
        break;
      case 'w':
        appendHexByte(result.text, operand1);
        appendHexByte(result.text, operand2);
        break;
    }
  }
  return result;
}

std::optional<uint16_t> branchTarget(uint16_t address, uint8_t opcode, uint8_t operand1, uint8_t operand2) {
  const uint16_t next = static_cast<uint16_t>(address + opcodeTable[opcode].length);
  auto relative = [next](uint8_t offset) { return static_cast<uint16_t>(next + static_cast<int8_t>(offset)); };
  if (opcode == 0x02 || opcode == 0x12) return static_cast<uint16_t>(operand1 << 8 | operand2);  // LJMP, LCALL
  if ((opcode & 0x0F) == 0x01)  // AJMP, ACALL: within the 2 KB page of the next instruction
    return static_cast<uint16_t>((next & 0xF800) | (opcode >> 5) << 8 | operand1);
  switch (opcode) {
    case 0x40: case 0x50: case 0x60: case 0x70: case 0x80:  // JC, JNC, JZ, JNZ, SJMP
      return relative(operand1);
    case 0x10: case 0x20: case 0x30:  // JBC, JB, JNB
    case 0xB4: case 0xB5: case 0xB6: case 0xB7:  // CJNE
    case 0xD5:  // DJNZ direct
      return relative(operand2);
    default:
      if (opcode >= 0xB8 && opcode <= 0xBF) return relative(operand2);  // CJNE Rn
      if (opcode >= 0xD8 && opcode <= 0xDF) return relative(operand1);  // DJNZ Rn
      return std::nullopt;
  }
}

std::string formatDisassemblyLine(uint16_t& address, std::string_view prefix) {
  // Three bytes are read before the length is known; the casts wrap the address from FFFFh to
  // 0000h.
  const uint8_t bytes[3] = {readCodeAt(address), readCodeAt(static_cast<uint16_t>(address + 1)),
                            readCodeAt(static_cast<uint16_t>(address + 2))};
  Disassembly instruction = disassemble(bytes[0], bytes[1], bytes[2]);
  std::string line(prefix);
  line += "   ";
  for (int i = 0; i < instruction.length; ++i) appendHexByte(line, bytes[i]);
  // Pads the bytes to eight columns so that the instruction texts line up: a two-byte instruction
  // gets four blanks.
  line.append(static_cast<size_t>(8 - 2 * instruction.length), ' ');
  line += instruction.text;
  address = static_cast<uint16_t>(address + instruction.length);
  return line;
}

std::string instructionLineAt(uint16_t& address) {
  // The prefix is built before the call moves address on, so it shows where the instruction
  // starts.
  return formatDisassemblyLine(address, hexWordText(address) + "H");
}

void writeInstructionLine(const std::string& line) {
  constexpr size_t kAddressWidth = 5;  // four hex digits and "H"
  const std::string_view text = line;
  writeLabelled(text.substr(0, kAddressWidth), text.substr(kAddressWidth));
}
