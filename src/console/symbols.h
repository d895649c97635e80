// The symbol table: entries of the form .NAME=value, replaced in command
// lines before they run.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "console/bounded_list.h"
#include "program/program_symbols.h"

constexpr int kSymbolCapacity = 100;
constexpr size_t kSymbolLength = 32;

// Entries .NAME=value, from 0; a push beyond the 100th reports 92h.
using SymbolTable = BoundedList<std::string, kSymbolCapacity, Error::MacroStoreFull>;
extern SymbolTable symbolTable;

// Replaces every word of commandLine that names a symbol by its value. A
// word whose symbol has an empty value (nothing but blanks) stays as it is
// and sets lineNamesEmptySymbol: such a line is refused before it runs.
void substituteSymbols();
extern bool lineNamesEmptySymbol;
// The program variables whose names substituteSymbols put into the line it
// last worked on, in the order of the line: WATCH takes a variable's memory
// space and size from here, which its address alone does not tell.
struct VariableInLine {
  MemorySpace space;
  uint16_t address;
  uint16_t size;  // bytes; 0 when unknown
};
const std::vector<VariableInLine>& variablesInLine();
// Empties the table (start-up and RES).
void clearSymbols();
// INCLUDE file SYMBOL: appends the lines of the file to the table.
void includeSymbolFile(const std::string& name);
