#include "console/errors.h"

#include <string>

#include "console/output.h"
#include "console/state.h"
#include "platform/screen.h"

const char* errorClassText(uint8_t code) {
  switch (code >> 4) {
    case 0x0: return "Serial link";
    case 0x3: return "File";
    case 0x4: return "DOS";
    case 0x6: return "Read/Write";
    case 0x7: return "ASM syntax";
    case 0x8: return "Syntax";
    case 0x9: return "Macro";
    default: return "Unknown";
  }
}

uint32_t errorsReported = 0;

void resetErrorCount() { errorsReported = 0; }

void reportError(uint8_t code) {
  ++errorsReported;
  ScreenOutputScope screenOn(true);
  // End the current line, then step back onto it, so that the error line
  // takes the row and no empty line stays on the screen. The log keeps the
  // line end. A row that already holds text (a progress line, a listing cut
  // short) keeps it: the error goes below.
  bool emptyRow = platform::screenColumn() == 1;
  endLine();
  if (emptyRow) platform::screenGotoXY(1, platform::screenRow() - 1);
  std::string text = "ERROR ";
  text += hexByteText(code);
  text += ": ";
  text += errorClassText(code);
  text += " error";
  setColour(kErrorColour);
  writeLine(text);
  setColour(kNormalColour);
}

void reportError(Error error) { reportError(errorCode(error)); }

Status fail(Error error) {
  reportError(error);
  return Status::Failed;
}
