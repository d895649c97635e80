// GO, STEP and S: run the simulated program, then show where it stopped.
#include <string>

#include "console/errors.h"
#include "console/handlers.h"
#include "console/params.h"
#include "exec/history_command.h"
#include "exec/run_loop.h"
#include "exec/run_report.h"
#include "exec/stepping.h"
#include "target/target.h"

Status handleGo(const CommandRow&) {
  const CommandParameters& p = commandParameters;
  const std::string& word = p.commandWord;
  bool isGo = word == "GO";
  if (word == "STEP" && p.extraWord == "COUNT" && !p.firstGiven && p.registerDigit == 255) return stepCount();
  if (word == "STEP" && p.extraWord == "LINE" && !p.firstGiven && p.registerDigit == 255) return stepLine();
  if (word == "STEP" && p.extraWord == "BACK" && !p.firstGiven && p.registerDigit == 255) return stepBack();
  if (isGo && p.extraWord == "BACK" && !p.firstGiven && p.registerDigit == 255) return goBack();
  // Words glued to GO or STEP (GO1, GOTO, STEP=...) and stray words after
  // the address (an unknown symbol, say) are refused rather than run from
  // wherever the PC happens to be.
  if ((!isGo && word != "STEP" && word != "S") || p.registerDigit != 255 || !p.extraWord.empty()) {
    return fail(Error::Syntax);
  }
  if (p.firstGiven) target.pc = p.firstAddress;
  uint16_t stopAddress = isGo && p.secondGiven ? p.secondAddress : kNoStopAddress;
  uint16_t startPc = target.pc;

  writeRunStartLine(startPc);
  if (isGo) beginLongRun();
  unsigned flags = currentRunFlags();
  if (!isGo) flags |= runflag::kSingleStep;
  RunResult run = runProgram(stopAddress, flags);
  finishRunReport(startPc, isGo, run);
  return Status::Done;
}
