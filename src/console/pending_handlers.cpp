// Commands whose handlers are still to be written: the word is known (the
// dispatcher has cleared the command-failed flag), and the command reports
// error 80h. A real handler defined elsewhere replaces its entry here.
#include "console/errors.h"
#include "console/handlers.h"
#include "console/state.h"

namespace {
// Shared body of the weak handlers below. It has to do both steps itself: reportError alone does
// not mark a command as failed, as handleList relies on when it reports 80h and lets the macro go
// on.
void notYetAvailable() {
  reportError(0x80);
  // With this flag set, runMacroBody stops the macro at the line and, while screen output is on,
  // asks for a replacement at "ERR>".
  commandFailed = true;
}
}  // namespace

// A weak definition yields at link time to an ordinary one of the same name, without a
// duplicate-symbol error. The replacement must have external linkage and the same empty parameter
// list; with other parameters it would be a separate overload, and callers of the plain form would
// still land here. The ordinary versions of this handler and the next three are in macros.cpp.
__attribute__((weak)) void handleDefine() { notYetAvailable(); }
__attribute__((weak)) void handleMacro() { notYetAvailable(); }
__attribute__((weak)) void handlePut() { notYetAvailable(); }
__attribute__((weak)) void handleRemove() { notYetAvailable(); }
__attribute__((weak)) void handleSymbol() { notYetAvailable(); }
__attribute__((weak)) void handleHelp() { notYetAvailable(); }
__attribute__((weak)) void handleMemory() { notYetAvailable(); }
// reset_command.cpp holds the ordinary definition, which takes over when both files are linked.
__attribute__((weak)) void handleRes() { notYetAvailable(); }
__attribute__((weak)) void handleRegisters() { notYetAvailable(); }
__attribute__((weak)) void handleRbank() { notYetAvailable(); }
__attribute__((weak)) void handlePsw() { notYetAvailable(); }
__attribute__((weak)) void handleAcc() { notYetAvailable(); }
__attribute__((weak)) void handleIe() { notYetAvailable(); }
__attribute__((weak)) void handleSfr() { notYetAvailable(); }
__attribute__((weak)) void handleDptr() { notYetAvailable(); }
__attribute__((weak)) void handlePc() { notYetAvailable(); }
__attribute__((weak)) void handleTimer() { notYetAvailable(); }
__attribute__((weak)) void handlePort() { notYetAvailable(); }
__attribute__((weak)) void handleTime() { notYetAvailable(); }
__attribute__((weak)) void handleIbyte() { notYetAvailable(); }
__attribute__((weak)) void handlePause() { notYetAvailable(); }
__attribute__((weak)) void handleGo() { notYetAvailable(); }
__attribute__((weak)) void handleBreak() { notYetAvailable(); }
__attribute__((weak)) void handleTrace() { notYetAvailable(); }
__attribute__((weak)) void handleView() { notYetAvailable(); }
__attribute__((weak)) void handleDasm() { notYetAvailable(); }
__attribute__((weak)) void handleAsm() { notYetAvailable(); }
__attribute__((weak)) void handleCdump() { notYetAvailable(); }
__attribute__((weak)) void handleDdump() { notYetAvailable(); }
__attribute__((weak)) void handlePbyte() { notYetAvailable(); }
__attribute__((weak)) void handleXbyte() { notYetAvailable(); }
__attribute__((weak)) void handleFill() { notYetAvailable(); }
__attribute__((weak)) void handleBaud() { notYetAvailable(); }
__attribute__((weak)) void handleMap() { notYetAvailable(); }
__attribute__((weak)) void handleTest() { notYetAvailable(); }
__attribute__((weak)) void handlePin() { notYetAvailable(); }
__attribute__((weak)) void handleLoad() { notYetAvailable(); }
__attribute__((weak)) void handleLoadd() { notYetAvailable(); }
__attribute__((weak)) void handleSave() { notYetAvailable(); }
__attribute__((weak)) void handleCheck() { notYetAvailable(); }
__attribute__((weak)) void handleDir() { notYetAvailable(); }
__attribute__((weak)) void handleChdir() { notYetAvailable(); }
// An entry here also satisfies the linker: code that calls a handler by name still links before
// that handler has a body of its own.
__attribute__((weak)) void handleColor() { notYetAvailable(); }
