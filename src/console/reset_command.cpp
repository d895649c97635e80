// RES: resets the debugging context rather than the CPU. The registers
// (except the bank selection), the PC, the time and the memories stay.
#include "console/editor.h"
#include "console/handlers.h"
#include "console/output.h"
#include "console/scripts.h"
#include "console/state.h"
#include "console/symbols.h"
#include "platform/screen.h"
#include "program/program_symbols.h"
#include "target/access.h"
#include "target/target.h"

Status handleRes(const CommandRow&) {
  target.directSpace[sfr::PSW] &= static_cast<uint8_t>(~0x18);
  // A macro line must not pull the macro store from under the running macro.
  if (!parseSuppressed) clearMacros();
  clearHistory();
  setColour(kNormalColour);
  commandLine.clear();
  for (uint8_t& port : target.portWritten) port = 0xFF;
  for (int block = 0; block < kBlockCount; ++block) {
    target.codeBlockMap[block] = target.dataBlockMap[block] = false;
  }
  clearSymbols();
  clearProgramSymbols();
  if (screenOutput) platform::screenClear();
  resetPorts();
  return Status::Done;
}
