#include "console/dispatch.h"

#include <cstring>

#include "console/errors.h"
#include "console/params.h"
#include "console/state.h"

namespace {

// In comparison order: six-letter words, then five, four, three, two, then
// "B" and "R"; "S" is matched against the whole line.
constexpr DispatchEntry kTable[] = {
    {"FINISH", handleFinish, -1, false},
    {"RESET", handleNothing, -1, false},
    {"BREAK", handleBreak, -1, false},
    {"CHECK", handleCheck, -1, true},
    {"CHDIR", handleChdir, -1, false},
    {"COLOR", handleColor, -1, false},
    {"LOADD", handleLoadd, -1, true},
    {"RBANK", handleRbank, -1, false},
    {"TRACE", handleTrace, -1, false},
    {"PAUSE", handlePause, -1, false},
    {"UNTIL", handleUntil, -1, false},
    {"BAUD", handleBaud, -1, false},
    {"DASM", handleDasm, -1, false},
    {"ECHO", handleTrace, -1, false},
    {"FILL", handleFill, -1, false},
    {"LOAD", handleLoad, 0, false},
    {"XLOA", handleLoad, 1, false},
    {"REGS", handleRegisters, -1, false},
    {"TCON", handleSfr, -1, false},
    {"TMOD", handleSfr, -1, false},
    {"SCON", handleSfr, -1, false},
    {"SBUF", handleSfr, -1, false},
    {"PCON", handleSfr, -1, false},
    {"SAVE", handleSave, -1, false},
    {"STEP", handleGo, -1, false},
    {"TEST", handleTest, -1, true},
    {"TIME", handleTime, -1, false},
    {"VIEW", handleView, -1, false},
    {"NEXT", handleNext, -1, false},
    {"CLS", handleCls, -1, false},
    {"ACC", handleAcc, -1, false},
    {"ASM", handleAsm, -1, true},
    {"DEF", handleDefine, -1, false},
    {"DIR", handleDir, -1, false},
    {"HEL", handleHelp, -1, false},
    {"INC", handleInclude, -1, false},
    {"LIS", handleList, -1, false},
    {"MAC", handleMacro, -1, false},
    {"MAP", handleMap, -1, true},
    {"PIN", handlePin, -1, false},
    {"PSW", handlePsw, -1, false},
    {"PUT", handlePut, -1, false},
    {"IBY", handleIbyte, -1, false},
    {"RES", handleRes, -1, false},
    {"REM", handleRemove, -1, false},
    {"SYM", handleSymbol, -1, false},
    {"TL0", handleTimer, -1, false},
    {"TH0", handleTimer, -1, false},
    {"TL1", handleTimer, -1, false},
    {"TH1", handleTimer, -1, false},
    {"BR", handleBreak, -1, false},
    {"CD", handleCdump, -1, true},
    {"DD", handleDdump, -1, true},
    {"DP", handleDptr, -1, false},
    {"EM", handleNothing, -1, false},
    {"GO", handleGo, -1, false},
    {"IE", handleIe, -1, false},
    {"IP", handleSfr, -1, false},
    {"ME", handleMemory, -1, false},
    {"PC", handlePc, -1, false},
    {"PB", handlePbyte, -1, true},
    {"P0", handlePort, -1, false},
    {"P1", handlePort, -1, false},
    {"P2", handlePort, -1, false},
    {"P3", handlePort, -1, false},
    {"SP", handleIe, -1, false},
    {"T0", handleTimer, -1, false},
    {"T1", handleTimer, -1, false},
    {"XB", handleXbyte, -1, false},
    {"B", handleIe, -1, false},
    {"R", handleRegisters, -1, false},
};

constexpr DispatchEntry kWholeLineStep = {"S", handleGo, -1, false};

void run(const DispatchEntry& entry) {
  commandFailed = false;
  if (entry.loaderDigit >= 0) commandParameters.registerDigit = static_cast<uint8_t>(entry.loaderDigit);
  entry.handler();
}

}  // namespace

const DispatchEntry* findDispatchEntry(const std::string& line) {
  for (const DispatchEntry& entry : kTable)
    if (line.compare(0, std::strlen(entry.word), entry.word) == 0) return &entry;
  if (line == kWholeLineStep.word) return &kWholeLineStep;
  return nullptr;
}

const DispatchEntry* splitForCommand(const std::string& line) {
  // For the commands that read their operands from the line itself (an
  // instruction, a file name before a range, the ON of MAP DATA 5 = ON, the
  // locations of the dumps, CHECK and TEST, in which blanks do not count)
  // what the split would take as errors is not shown.
  const DispatchEntry* entry = findDispatchEntry(line);
  splitCommandLine(entry && entry->ownOperands);
  return entry;
}

void dispatchCommand() {
  // The split runs before every handler.
  const DispatchEntry* entry = splitForCommand(commandLine);
  if (entry) {
    run(*entry);
    return;
  }
  if (commandFailed) reportError(0x80);
}
