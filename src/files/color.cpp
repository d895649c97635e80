// COLOR shows the colour table, sets a run of its entries, or brings back
// the start values. New colours apply from the next colour selection on.
#include <string>

#include "console/handlers.h"
#include "console/output.h"
#include "console/params.h"

namespace {

void setEntries() {
  const CommandParameters& p = commandParameters;
  // An "=" with no colour after it would paint the entries in colour 0
  // (black) that nobody asked for: nothing changes.
  if (p.valueCount == 0) return;
  int first = p.firstAddress & 7;
  int last = p.secondAddress & 7;
  if (last < first) last = first;
  for (int entry = first; entry <= last; ++entry) {
    colourTable[entry].foreground = static_cast<uint8_t>(p.numbers[0]);
    colourTable[entry].background =
        p.valueCount == 2 ? static_cast<uint8_t>(p.numbers[1]) : colourTable[kNormalColour].background;
  }
}

void showTable() {
  setColour(kNormalColour);
  writeText("COLOR (BACKGROUND): ");
  for (int entry = 0; entry < 8; ++entry) {
    setColour(entry);
    writeText(hexByteText(colourTable[entry].foreground) + "(" + hexByteText(colourTable[entry].background) + ")");
    setColour(kNormalColour);
    writeText(" ");
  }
  endLine();
}

}  // namespace

Status handleColor(const CommandRow&) {
  const CommandParameters& p = commandParameters;
  if (p.commandWord == "COLOR=") {
    setEntries();
  } else if (p.commandWord == "COLOR" && p.extraWord == "DEFAULT") {
    resetColourTable();
  } else if (p.commandWord == "COLOR" && p.extraWord.empty()) {
    showTable();
  }
  return Status::Done;
}
