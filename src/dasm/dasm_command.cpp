// DASM: code memory listed as instructions, one per line.
#include "console/errors.h"
#include "console/handlers.h"
#include "console/output.h"
#include "console/params.h"
#include "dasm/disassembler.h"
#include "program/program_symbols.h"
#include "target/access.h"

namespace {

constexpr int kLinesPerPage = 23;
// Of an instruction line ("0089H   7F00    MOV R7,#00"): after the longest
// instruction text.
constexpr size_t kCommentColumn = 32;

// Where the program's own names are loaded, the line of a function or
// code label that starts at address. True when a line was written.
bool writeLabelLine(uint16_t address) {
  const std::string* label = programSymbolsLoaded() ? codeLabelAt(address) : nullptr;
  if (!label) return false;
  writeSpaces(15);
  writeLabel(*label + ":");
  newLine();
  return true;
}

// The name of a jump's or call's target, in a comment after the
// instruction, so that every column stays where it is.
void appendTargetName(std::string& line, uint16_t address) {
  const uint8_t opcode = readCodeAt(address);
  std::optional<uint16_t> target = branchTarget(address, opcode, readCodeAt(static_cast<uint16_t>(address + 1)),
                                                readCodeAt(static_cast<uint16_t>(address + 2)));
  if (!target) return;
  std::string name = codeAddressName(*target);
  if (name.empty()) return;
  if (line.size() < kCommentColumn) line.append(kCommentColumn - line.size(), ' ');
  line += " ; " + name;
}

void writeListingLine(uint16_t& address) {
  const uint16_t start = address;
  std::string line = instructionLineAt(address);
  if (programSymbolsLoaded()) appendTargetName(line, start);
  writeSpaces(15);
  writeInstructionLine(line);
  newLine();
}

}  // namespace

Status handleDasm(const CommandRow&) {
  const CommandParameters& p = commandParameters;
  if (p.splitFailed) return Status::Done;
  if (!p.extraWord.empty()) {
    return fail(Error::Syntax);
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
    if (writeLabelLine(address) && ++linesOnPage == kLinesPerPage) {
      linesOnPage = 0;
      if (pagePrompt()) break;
    }
    writeListingLine(address);
    ++linesOnPage;
    position += static_cast<uint16_t>(address - start);
    if (!toRange) --remaining;
  }
  return Status::Done;
}
