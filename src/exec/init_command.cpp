// INIT: the CPU's reset, then the status line of the PC it leaves.
#include "console/handlers.h"
#include "console/params.h"
#include "exec/cpu_reset.h"
#include "exec/run_report.h"

Status handleInit(const CommandRow&) {
  const CommandParameters& p = commandParameters;
  if (p.commandWord != "INIT" || p.registerDigit != 255 || p.firstGiven || p.secondGiven ||
      !p.extraWord.empty() || p.valueCount != 0)
    return fail(Error::Syntax);
  resetCpu();
  writeRunStatusLine();
  return Status::Done;
}
