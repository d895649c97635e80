// DASM: code memory listed as instructions, one per line.
#include "console/errors.h"
#include "console/handlers.h"
#include "console/output.h"
#include "console/params.h"
#include "dasm/disassembler.h"

namespace {

constexpr int kLinesPerPage = 23;

void writeListingLine(uint16_t& address) {
  writeSpaces(15);
  writeInstructionLine(instructionLineAt(address));
  newLine();
}

}  // namespace

Status handleDasm(const CommandRow&) {
  const CommandParameters& p = commandParameters;
  if (p.splitFailed) return Status::Done;
  if (!p.extraWord.empty()) {
    failCommand(Error::Syntax);
    return Status::Done;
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
    if (toRange ? position > p.secondAddress || position > 0xFFFF : remaining == 0) break;
    // A full page waits for a key only when another line follows.
    if (linesOnPage == kLinesPerPage) {
      linesOnPage = 0;
      if (pagePrompt()) break;
    }
    const uint16_t start = address;
    writeListingLine(address);
    ++linesOnPage;
    position += static_cast<uint16_t>(address - start);
    if (!toRange) --remaining;
  }
  return Status::Done;
}
