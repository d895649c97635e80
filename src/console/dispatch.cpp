#include "console/dispatch.h"

#include <cstring>
#include <iterator>

#include "console/errors.h"
#include "console/params.h"
#include "console/state.h"

namespace {

constexpr DispatchEntry kTable[] = {
    {"RESET", handleNothing, -1},
    {"BREAK", handleBreak, -1},
    {"CHECK", handleCheck, -1},
    {"CHDIR", handleChdir, -1},
    {"COLOR", handleColor, -1},
    {"LOADD", handleLoadd, -1},
    {"RBANK", handleRbank, -1},
    {"TRACE", handleTrace, -1},
    {"PAUSE", handlePause, -1},
    {"BAUD", handleBaud, -1},
    {"DASM", handleDasm, -1},
    {"ECHO", handleTrace, -1},
    {"FILL", handleFill, -1},
    {"LOAD", handleLoad, 0},
    {"XLOA", handleLoad, 1},
    {"REGS", handleRegisters, -1},
    {"TCON", handleSfr, -1},
    {"TMOD", handleSfr, -1},
    {"SCON", handleSfr, -1},
    {"SBUF", handleSfr, -1},
    {"PCON", handleSfr, -1},
    {"SAVE", handleSave, -1},
    {"STEP", handleGo, -1},
    {"TEST", handleTest, -1},
    {"TIME", handleTime, -1},
    {"VIEW", handleView, -1},
    {"CLS", handleCls, -1},
    {"ACC", handleAcc, -1},
    {"ASM", handleAsm, -1},
    {"DEF", handleDefine, -1},
    {"DIR", handleDir, -1},
    {"HEL", handleHelp, -1},
    {"INC", handleInclude, -1},
    {"LIS", handleList, -1},
    {"MAC", handleMacro, -1},
    {"MAP", handleMap, -1},
    {"PIN", handlePin, -1},
    {"PSW", handlePsw, -1},
    {"PUT", handlePut, -1},
    {"IBY", handleIbyte, -1},
    {"RES", handleRes, -1},
    {"REM", handleRemove, -1},
    {"SYM", handleSymbol, -1},
    {"TL0", handleTimer, -1},
    {"TH0", handleTimer, -1},
    {"TL1", handleTimer, -1},
    {"TH1", handleTimer, -1},
    {"BR", handleBreak, -1},
    {"CD", handleCdump, -1},
    {"DD", handleDdump, -1},
    {"DP", handleDptr, -1},
    {"EM", handleNothing, -1},
    {"GO", handleGo, -1},
    {"IE", handleIe, -1},
    {"IP", handleSfr, -1},
    {"ME", handleMemory, -1},
    {"PC", handlePc, -1},
    {"PB", handlePbyte, -1},
    {"P0", handlePort, -1},
    {"P1", handlePort, -1},
    {"P2", handlePort, -1},
    {"P3", handlePort, -1},
    {"SP", handleIe, -1},
    {"T0", handleTimer, -1},
    {"T1", handleTimer, -1},
    {"XB", handleXbyte, -1},
    {"B", handleIe, -1},
    {"R", handleRegisters, -1},
};

constexpr DispatchEntry kWholeLineStep = {"S", handleGo, -1};

void run(const DispatchEntry& entry) {
  commandFailed = false;
  if (entry.loaderDigit >= 0) commandParameters.registerDigit = static_cast<uint8_t>(entry.loaderDigit);
  entry.handler();
}

}  // namespace

std::span<const DispatchEntry> dispatchTable() { return {std::begin(kTable), std::end(kTable)}; }

const DispatchEntry* findDispatchEntry(const std::string& line) {
  for (const DispatchEntry& entry : kTable)
    if (line.compare(0, std::strlen(entry.word), entry.word) == 0) return &entry;
  if (line == kWholeLineStep.word) return &kWholeLineStep;
  return nullptr;
}

void dispatchCommand() {
  // ASM, LOADD and MAP read their operands from the line itself; the split
  // still runs, but what it would take as errors there (an instruction, a
  // file name before a range, the ON of MAP DATA 5 = ON) is not shown.
  splitCommandLine(commandLine.compare(0, 3, "ASM") == 0 || commandLine.compare(0, 5, "LOADD") == 0 ||
                   commandLine.compare(0, 3, "MAP") == 0);
  if (const DispatchEntry* entry = findDispatchEntry(commandLine)) {
    run(*entry);
    return;
  }
  if (commandFailed) reportError(0x80);
}
