// The reader of SDCC's debug file (.cdb): one record a line, "M:" modules,
// "F:" functions, "S:" symbols with their type and memory space, "T:" types
// and "L:" linker records, which give the addresses of symbols, the ends of
// functions ("X"), C lines ("C") and assembler lines ("A").
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "program/program_symbols.h"

// The length of the instruction at a code address; the reader asks it for
// the last instruction of each function, to find the function's last byte.
using InstructionLength = uint8_t (*)(uint16_t address);

struct CdbError {
  size_t line = 0;  // 1-based line of the file
  std::string reason;
};

// Reads the text of a .cdb file into symbols (which it fills from empty).
// A record that cannot be read is an error: symbols is then left empty.
// Record types it does not know are read past, as later compilers may add
// some.
std::optional<CdbError> readCdb(std::string_view text, ProgramSymbols& symbols, InstructionLength length);
