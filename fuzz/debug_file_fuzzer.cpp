// The reader of the compiler's debug file (.cdb) on the fuzzer's bytes: a
// file that reads is installed as the program symbols and every lookup of
// the debuggers that build on them runs over it; one that does not must
// leave the store empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "program/cdb_reader.h"
#include "program/program_symbols.h"

namespace {

uint8_t lengthFromByte(uint16_t address) { return static_cast<uint8_t>(1 + address % 3); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ProgramSymbols symbols;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (readCdb(text, symbols, lengthFromByte)) {
    if (!symbols.functions.empty() || !symbols.variables.empty() || !symbols.sourceLines.empty()) std::abort();
    return 0;
  }
  installProgramSymbols(std::move(symbols));
  for (const ProgramFunction& function : programSymbols.functions) {
    if (function.end < function.start) std::abort();
    addressOfName(function.name);
    functionOffsetText(function.end, 7);
  }
  for (uint32_t address = 0; address < 0x10000; address += 7) {
    const uint16_t at = static_cast<uint16_t>(address);
    if (const SourceLine* line = sourceLineAt(at)) {
      if (at < line->address || at >= line->end) std::abort();
      addressesOfLine(sourceFileName(*line), line->line);
    }
    codeAddressName(at);
    asmLineAt(at);
    startsSourceLine(at);
  }
  clearProgramSymbols();
  return 0;
}
