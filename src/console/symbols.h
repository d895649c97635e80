// The symbol table: entries of the form .NAME=value, replaced in command
// lines before they run.
#pragma once
#include <cstdint>
#include <string>

#include "console/bounded_list.h"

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
// Empties the table (start-up and RES).
void clearSymbols();
// INCLUDE file SYMBOL: appends the lines of the file to the table.
void includeSymbolFile(const std::string& name);
