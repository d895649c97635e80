// DASM: code memory listed as instructions, one per line.
#include "console/errors.h"
#include "console/handlers.h"
#include "console/output.h"
#include "console/params.h"
#include "console/state.h"
#include "dasm/disassembler.h"

namespace {

constexpr int kLinesPerPage = 23;

void writeListingLine(uint16_t& address) {
  std::string line = formatDisassemblyLine(address, hexWordText(address) + "H");
  writeSpaces(15);
  setColour(kLabelColour);
  writeText(std::string_view(line).substr(0, 5));
  setColour(kNormalColour);
  writeText(std::string_view(line).substr(5));
  newLine();
}

}  // namespace

void handleDasm() {
  const CommandParameters& p = commandParameters;
  if (p.splitFailed) return;
  if (!p.extraWord.empty()) {
    reportError(0x80);
    commandFailed = true;
    return;
  }
  // Instructions still to show: one for a single address, the count for a
  // length (0 lists on until ESC, bounded by one pass over the memory), and
  // for a TO range as many as lie within it.
  const bool toRange = !p.lengthGiven && p.secondAddress != p.firstAddress;
  uint32_t remaining = p.lengthGiven ? (p.lengthCount == 0 ? 0x10000u : p.lengthCount) : 1;
  uint16_t address = p.firstAddress;
  // Position counted without wrapping, so that a range ending at FFFFh stops
  // at the end of memory instead of starting again at 0000h.
  uint32_t position = address;
  int linesOnPage = 0;
  for (;;) {
    if (toRange ? position > p.secondAddress : remaining == 0) break;
    const uint16_t start = address;
    writeListingLine(address);
    position += static_cast<uint16_t>(address - start);
    if (!toRange) --remaining;
    if (toRange && position > 0xFFFF) break;
    if (++linesOnPage == kLinesPerPage) {
      linesOnPage = 0;
      if (pagePrompt()) break;
    }
  }
}
