// The disassembler and the name tables of SFRs and bits.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct Disassembly {
  std::string text;  // "MOV A,#01"
  uint8_t length;    // 1..3
};

// The text and length of the instruction made of opcode and the two bytes
// after it. Reads no memory; keeps no state.
Disassembly disassemble(uint8_t opcode, uint8_t operand1, uint8_t operand2);

// The code address an instruction at address jumps or calls to: LJMP,
// LCALL, AJMP, ACALL and every relative jump; nothing for the others
// (JMP @A+DPTR, returns).
std::optional<uint16_t> branchTarget(uint16_t address, uint8_t opcode, uint8_t operand1, uint8_t operand2);

// Reads three code bytes at address with readCodeAt, advances address by the
// instruction length and returns prefix + three blanks + the line text
// (object bytes padded to 8 characters, then the instruction).
std::string formatDisassemblyLine(uint16_t& address, std::string_view prefix);

struct NameEntry {
  uint8_t address;
  const char* name;
};

// The system's names of direct addresses and bit addresses, in address
// order. The assembler looks names up in the same tables.
extern const std::span<const NameEntry> sfrNames;
extern const std::span<const NameEntry> bitNames;

// The line of the instruction at address with the address and "H" as its
// prefix ("0100H   7401    MOV A,#01"); address moves past the instruction.
std::string instructionLineAt(uint16_t& address);
// Writes such a line as listings show it: the address and "H" in the label
// colour, the rest in the normal colour; no line end.
void writeInstructionLine(const std::string& line);

// The name of an SFR direct address, or nullptr.
const char* sfrName(uint8_t address);
// The name of a bit address, or nullptr.
const char* bitName(uint8_t bitAddress);
