// The C source of the loaded program, shown by its line records: SOURCE's
// view of a line with its neighbours, and the one-line form that follows a
// run while SOURCE ON is set.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// On while SOURCE ON is set: GO and STEP end with the C line of the new PC.
extern bool sourceAfterRun;
// SOURCE ON switched off (resetDefaults).
void resetSourceView();

// The host path of a C file the records name: looked for beside the debug
// file the symbols came from (as named, then by its last component), then
// as named from the current directory; nothing when no such file is found.
std::optional<std::string> sourceFilePath(const std::string& recordName);
// The lines of that file; nothing when it is not found.
std::optional<std::vector<std::string>> readSourceFile(const std::string& recordName);
// A line of a source file: the C line whose code holds an address, or, in
// code no C line holds (assembler modules, start-up code), the line of the
// module's assembler listing.
struct SourcePlace {
  std::string file;  // as the records name it
  uint32_t line = 0;
};
std::optional<SourcePlace> sourcePlaceAt(uint16_t address);

// "prog.c:14: for (i = 0; i < 32; i++) {" for the source line that holds
// address, or "prog.c:14 (source file not found)"; nothing when no line
// holds it. Ends the line.
void writeSourceLineAt(uint16_t address);
