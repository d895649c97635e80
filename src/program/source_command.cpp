// SOURCE: the C line (or, where no C line holds the address, the assembler
// line) at an address with the lines around it; SOURCE ON and OFF switch
// the line shown after GO and STEP.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "console/errors.h"
#include "console/handlers.h"
#include "console/output.h"
#include "console/params.h"
#include "console/state.h"
#include "console/tokens.h"
#include "program/program_symbols.h"
#include "program/source_text.h"
#include "target/target.h"

namespace {

constexpr uint32_t kContextLines = 3;  // before and after the line
// Of a source line after its 9 columns of mark and number: a row that
// reached the 80th column would push the cursor on to an empty row.
constexpr size_t kTextWidth = 70;

// Tabs to the next multiple of 8, and the line cut to the screen.
std::string screenText(const std::string& line) {
  std::string shown;
  for (char c : line) {
    if (c == '\t')
      shown.append(8 - shown.size() % 8, ' ');
    else
      shown += c;
  }
  if (shown.size() > kTextWidth) shown.resize(kTextWidth);
  return shown;
}

void showSourceAt(uint16_t address) {
  std::optional<SourcePlace> place = sourcePlaceAt(address);
  if (!place) {
    writeLine(hexWordText(address) + "H: no source line holds this address");
    return;
  }
  const std::string& file = place->file;
  const uint32_t number = place->line;
  std::string heading = file + ":" + std::to_string(number);
  std::string function = functionOffsetText(address);
  writeLabel(heading + "   " + hexWordText(address) + "H" + (function.empty() ? "" : " " + function));
  newLine();
  std::optional<std::vector<std::string>> text = readSourceFile(file);
  if (!text) {
    writeLine("Source file " + file + " not found, beside " + programSymbols.origin + " or here.");
    return;
  }
  if (number == 0 || number > text->size()) {
    writeLine(file + " has " + std::to_string(text->size()) + " lines: it is not the file the program was built from.");
    return;
  }
  uint32_t first = number > kContextLines ? number - kContextLines : 1;
  uint32_t last = std::min<uint32_t>(number + kContextLines, static_cast<uint32_t>(text->size()));
  for (uint32_t shown = first; shown <= last; ++shown) {
    std::string prefix = std::to_string(shown);
    prefix.insert(0, prefix.size() < 5 ? 5 - prefix.size() : 0, ' ');
    bool current = shown == number;
    if (current)
      writeLabel(" >" + prefix + "  ");
    else
      writeText("  " + prefix + "  ");
    writeText(screenText((*text)[shown - 1]));
    newLine();
  }
}

}  // namespace

Status handleSource(const CommandRow&) {
  const CommandParameters& p = commandParameters;
  if (p.splitFailed) return Status::Failed;
  if (p.commandWord != "SOURCE" || p.registerDigit != 255 || p.secondGiven || p.valueCount != 0) {
    return fail(Error::Syntax);
  }
  if (p.extraWord == "ON" || p.extraWord == "OFF") {
    // The word alone: SOURCE ON 100 is no form of the switch.
    if (removeBlanks(commandLine) != "SOURCE" + p.extraWord) return fail(Error::Syntax);
    sourceAfterRun = p.extraWord == "ON";
    writeLine(std::string("SOURCE=") + (sourceAfterRun ? "on" : "off"));
    return Status::Done;
  }
  if (!p.extraWord.empty()) return fail(Error::Syntax);
  if (programSymbols.sourceLines.empty() && programSymbols.asmLines.empty()) {
    writeLine("No source lines loaded: LOAD a program built with --debug, its .cdb beside it.");
    return Status::Done;
  }
  showSourceAt(p.firstGiven ? p.firstAddress : target.pc);
  return Status::Done;
}
