// The symbol table: entries of the form .NAME=value, replaced in command
// lines before they run.
#pragma once
#include <cstdint>
#include <string>

constexpr int kSymbolCapacity = 100;
constexpr size_t kSymbolLength = 32;

struct SymbolTable {
  std::string entries[kSymbolCapacity + 1];  // 1..100
  uint8_t count;
};
extern SymbolTable symbolTable;

// Replaces every word of commandLine that names a symbol by its value. A
// word whose symbol has an empty value (nothing but blanks) stays as it is
// and sets lineNamesEmptySymbol: such a line is refused before it runs.
void substituteSymbols();
extern bool lineNamesEmptySymbol;
// Empties the table (start-up and RES).
void clearSymbols();
// INCLUDE file SYMBOL: appends the lines of the file to the table.
void includeSymbolFile(const std::string& name);
