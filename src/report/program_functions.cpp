/*
 * Copies the symbols' functions into ranges in their order, which decides between overlapping
 * ones.
 */
#include "report/program_functions.h"

#include "program/program_symbols.h"

std::vector<CodeRange> programFunctions() {
  std::vector<CodeRange> ranges;
  for (const ProgramFunction& function : programSymbols.functions)
    ranges.push_back({function.name, function.start, function.end});
  return ranges;
}
