// GO, STEP and S: run the simulated program, then show where it stopped.
#include <string>

#include "console/errors.h"
#include "console/handlers.h"
#include "console/output.h"
#include "console/params.h"
#include "dasm/disassembler.h"
#include "exec/breakpoints.h"
#include "exec/simulator.h"
#include "exec/threaded_core.h"
#include "exec/trace.h"
#include "platform/clock.h"
#include "platform/screen.h"
#include "target/access.h"
#include "target/target.h"

namespace {

constexpr uint16_t kNoStopAddress = 0xFFFF;

// The keyboard is looked at about once a millisecond: every kPollInterval
// instructions the loop reads the clock (no system call), and it asks the
// terminal only when the clock has moved, or after kMaxQuietChecks looks at
// a clock that stands still (the virtual clock of the tests never moves).
// In work mode an instruction may wait for the pod, so the clock is read
// after every one.
constexpr uint32_t kPollInterval = 4096;
constexpr uint32_t kMaxQuietChecks = 64;

// What the loop has to do besides executing; zero on the plain fast path.
namespace runflag {
constexpr unsigned kTrace = 1, kBreakpoints = 2, kSingleStep = 4, kPodCode = 8;
}

struct RunResult {
  uint16_t lastPc = 0;
  bool executed = false;
  bool hit = false;
  bool aborted = false;
};

// True when the poll is due and ESC was pressed: the clock has moved since
// the last look at the keyboard, or it stood still for kMaxQuietChecks.
bool escapeSeen(uint64_t& lastMs, uint32_t& quietChecks) {
  uint64_t now = platform::nowMs();
  if (now == lastMs && ++quietChecks < kMaxQuietChecks) return false;
  lastMs = now;
  quietChecks = 0;
  return escapePressed();
}

// Tracing, breakpoints and the single step, out of the plain loop's way;
// true when the run ends here.
[[gnu::noinline]] bool afterInstruction(uint16_t pc, unsigned flags, const BreakPlan& plan,
                                        RunResult& result) {
  if (flags & runflag::kTrace) recordTrace(pc);
  if ((flags & runflag::kBreakpoints) && breakpointMet(plan, target.pc)) {
    result.hit = true;
    return true;
  }
  return (flags & runflag::kSingleStep) != 0;
}

// A demo run of GO: runSlice(stopAddress, limit) runs the instructions
// between two looks at the keyboard on its own, in the order of the general
// loop below (a look, then the stop test, the instruction and what is
// watched after it, kPollInterval times).
template <typename RunSlice>
[[gnu::noinline]] RunResult runDemoLoop(uint16_t stopAddress, RunSlice runSlice) {
  RunResult result;
  uint64_t lastMs = platform::nowMs();
  uint32_t quietChecks = kMaxQuietChecks;
  for (;;) {
    if (escapeSeen(lastMs, quietChecks)) {
      result.aborted = true;
      break;
    }
    const DemoRun run = runSlice(stopAddress, kPollInterval);
    if (run.executed != 0) {
      result.executed = true;
      result.lastPc = run.lastPc;
    }
    if (run.ended) {
      result.hit = true;
      break;
    }
    if (run.executed < kPollInterval) break;
  }
  return result;
}

// GO in demo mode. This is the one place that picks the loop a run takes:
// the fast loops serve the plain run, the trace, and address and value
// breakpoints; a branch breakpoint takes the simulator's general run, which
// keeps branchTaken after every instruction.
RunResult runDemoGo(uint16_t stopAddress, unsigned flags, const BreakPlan& plan) {
  const bool tracing = (flags & runflag::kTrace) != 0;
  const bool breaking = (flags & runflag::kBreakpoints) != 0;
  if (!breaking || threaded_core::serves(plan)) {
    const threaded_core::Watch watch{tracing, breaking ? &plan : nullptr};
    return runDemoLoop(stopAddress, [&watch](uint16_t stop, uint32_t limit) {
      return threaded_core::run(stop, limit, watch);
    });
  }
  return runDemoLoop(stopAddress, [tracing, &plan](uint16_t stop, uint32_t limit) {
    return runDemoInstructions(stop, limit, [tracing, &plan](uint16_t lastPc, uint16_t pc) {
      if (tracing) recordTrace(lastPc);
      return breakpointMet(plan, pc);
    });
  });
}

// STEP, and GO in work mode, where an instruction may wait for the pod.
RunResult runLoop(uint16_t stopAddress, unsigned flags, const BreakPlan& plan) {
  RunResult result;
  uint64_t lastMs = platform::nowMs();
  uint32_t quietChecks = kMaxQuietChecks;  // the first pass looks at once
  uint32_t countdown = 1;
  int lastPc = -1;  // none executed yet
  for (;;) {
    uint16_t pc = target.pc;
    // In demo mode every code byte is the model's: the opcode is read from
    // it straight. In work mode the access operations fetch it, from the pod
    // where the block is the user's.
    uint8_t opcode = (flags & runflag::kPodCode) ? readCodeAt(pc) : target.codeMemory[pc];
    if (--countdown == 0) {
      countdown = (flags & runflag::kPodCode) ? 1 : kPollInterval;
      if (escapeSeen(lastMs, quietChecks)) {
        result.aborted = true;
        break;
      }
    }
    // STEP has no stop address: FFFFh stands for none, and a step there runs.
    if (pc == stopAddress && !(flags & runflag::kSingleStep)) break;
    lastPc = pc;
    executeInstruction(opcode);
    if (afterInstruction(pc, flags, plan, result)) break;
  }
  result.executed = lastPc >= 0;
  result.lastPc = static_cast<uint16_t>(lastPc);
  return result;
}

// The line of the instruction at address; unlike instructionLineAt, the
// caller's address does not move past it.
std::string lineAt(uint16_t address) { return instructionLineAt(address); }

void writeIndentedInstruction(const std::string& line) {
  writeSpaces(15);
  writeInstructionLine(line);
}

// Screen only: the notice stands on the line under the start line until the
// run ends; the cursor waits at its start so the report overwrites it.
void showRunningNotice() {
  if (!screenOutput) return;
  setColour(kLabelColour);
  int row = platform::screenRow();
  platform::screenWrite("press ESC to stop");
  platform::screenClearToEndOfLine();
  platform::screenGotoXY(1, row);
  setColour(kNormalColour);
  platform::screenFlush();
}

// A run that ends where it began writes nothing over the notice; it must
// not stay behind claiming that the program still runs.
void eraseRunningNotice() {
  if (screenOutput && platform::screenColumn() == 1) platform::screenClearToEndOfLine();
}

void writeStatusLine() {
  // Read before anything of the line is written: link errors while the pod
  // is read then stand above the status line instead of tearing it apart.
  std::string line = lineAt(target.pc);
  newLine();
  writeLabel("Next command:  ");
  writeInstructionLine(line);
  if (line.size() < 32) writeSpaces(static_cast<int>(32 - line.size()));
  writeLabel("Time=");
  writeText(elapsedTimeText());
  newLine();
}

}  // namespace

void handleGo() {
  const CommandParameters& p = commandParameters;
  const std::string& word = p.commandWord;
  bool isGo = word == "GO";
  // Words glued to GO or STEP (GO1, GOTO, STEP=...) and stray words after
  // the address (an unknown symbol, say) are refused rather than run from
  // wherever the PC happens to be.
  if ((!isGo && word != "STEP" && word != "S") || p.registerDigit != 255 || !p.extraWord.empty()) {
    failCommand(0x80);
    return;
  }
  if (p.firstGiven) target.pc = p.firstAddress;
  uint16_t stopAddress = isGo && p.secondGiven ? p.secondAddress : kNoStopAddress;
  uint16_t startPc = target.pc;

  writeIndentedInstruction(lineAt(startPc));
  if (isGo) {
    newLine();
    showRunningNotice();
    // A run may only end by a kill (batch input holds no ESC): what the
    // session showed up to here must already be in the transcript then.
    platform::plainViewCommitAbove();
  }

  unsigned flags = 0;
  if (trace.traceOn) flags |= runflag::kTrace;
  if (breakpoints.breakFlags & breakflag::kKinds) flags |= runflag::kBreakpoints;
  if (!isGo) flags |= runflag::kSingleStep;
  if (target.workMode) flags |= runflag::kPodCode;
  const BreakPlan& plan = currentBreakPlan();
  RunResult run = (flags & (runflag::kSingleStep | runflag::kPodCode)) ? runLoop(stopAddress, flags, plan)
                                                                       : runDemoGo(stopAddress, flags, plan);
  if (isGo) eraseRunningNotice();

  bool movedOn = isGo && run.executed && run.lastPc != startPc;
  if (movedOn) {
    writeSpaces(15);
    writeText("...");
    newLine();
    writeIndentedInstruction(lineAt(run.lastPc));
  }
  if (run.hit || run.aborted) {
    if (movedOn || !isGo) newLine();
    setColour(kLabelColour);
    if (screenOutput) platform::screenClearToEndOfLine();
    writeText(run.aborted ? "Abort with Escape" : "Meet Break");
    setColour(kNormalColour);
  }
  if (echoMode & echobit::kOn) writeEchoBlock();
  writeStatusLine();
}
