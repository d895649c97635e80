// GO, STEP and S: run the simulated program, then show where it stopped.
#include <string>

#include "console/errors.h"
#include "console/handlers.h"
#include "console/output.h"
#include "console/params.h"
#include "dasm/disassembler.h"
#include "exec/breakpoints.h"
#include "exec/opcodes.h"
#include "exec/profile.h"
#include "exec/simulator.h"
#include "exec/chip.h"
#include "exec/interrupts.h"
#include "exec/trace.h"
#include "exec/uart.h"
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
constexpr unsigned kTrace = 1, kBreakpoints = 2, kSingleStep = 4, kPodCode = 8, kProfile = 16;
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
[[gnu::noinline]] bool afterInstruction(uint16_t pc, uint8_t opcode, unsigned flags, const BreakPlan& plan,
                                        RunResult& result) {
  if (flags & runflag::kProfile) countInstruction(pc, opcodeTable[opcode].cycles, branchTaken);
  if (flags & runflag::kTrace) recordTrace(pc);
  if ((flags & runflag::kBreakpoints) && breakpointMet(plan, target.pc)) {
    result.hit = true;
    return true;
  }
  return (flags & runflag::kSingleStep) != 0;
}

// A demo run of GO: the simulator runs the instructions between two looks
// at the keyboard on its own, in the order of the general loop below (a
// look, then the stop test, the instruction and afterEach, kPollInterval
// times). afterEach(lastPc, pc) does the tracing and the breakpoint tests
// and is true at a breakpoint. Each loop is a function of its own, which
// leaves it all the registers.
template <typename AfterEach>
[[gnu::noinline]] RunResult runDemoLoop(uint16_t stopAddress, AfterEach afterEach) {
  RunResult result;
  uint64_t lastMs = platform::nowMs();
  uint32_t quietChecks = kMaxQuietChecks;
  for (;;) {
    if (escapeSeen(lastMs, quietChecks)) {
      result.aborted = true;
      break;
    }
    const DemoRun run = runDemoInstructions(stopAddress, kPollInterval, afterEach);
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

// The same loop counting every instruction into the profile first: a
// second set of loops, so that a run without the profile tests nothing for
// it. In demo mode the code bytes do not change while the run goes on, so
// the opcode at lastPc is the one just executed.
template <typename AfterEach>
RunResult runDemoLoop(uint16_t stopAddress, bool profiling, AfterEach afterEach) {
  if (!profiling) return runDemoLoop(stopAddress, afterEach);
  return runDemoLoop(stopAddress, [afterEach](uint16_t lastPc, uint16_t pc) {
    countInstruction(lastPc, opcodeTable[target.codeMemory[lastPc]].cycles, branchTaken);
    return afterEach(lastPc, pc);
  });
}

// GO in demo mode, with a loop of its own for each choice of tracing,
// breakpoints and profile, so that the plain run tests nothing and the
// others only what they need.
RunResult runDemoGo(uint16_t stopAddress, unsigned flags, const BreakPlan& plan) {
  const bool profiling = flags & runflag::kProfile;
  switch (flags & ~runflag::kProfile) {
    case 0:
      return runDemoLoop(stopAddress, profiling, [](uint16_t, uint16_t) { return false; });
    case runflag::kBreakpoints:
      return runDemoLoop(stopAddress, profiling,
                         [&plan](uint16_t, uint16_t pc) { return breakpointMet(plan, pc); });
    case runflag::kTrace:
      return runDemoLoop(stopAddress, profiling, [](uint16_t lastPc, uint16_t) {
        recordTrace(lastPc);
        return false;
      });
    default:  // both
      return runDemoLoop(stopAddress, profiling, [&plan](uint16_t lastPc, uint16_t pc) {
        recordTrace(lastPc);
        return breakpointMet(plan, pc);
      });
  }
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
    if (afterInstruction(pc, opcode, flags, plan, result)) break;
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

// After STEP in a chip model: the interrupt the step entered (it stops at
// the vector), or the CPU's halt.
void writeChipStepNote(bool interruptTaken) {
  const char* note = nullptr;
  std::string text;
  if (interruptTaken) {
    text = std::string("Interrupt ") + interruptNameAt(chip.lastVector) + ": vector " +
           hexWordText(chip.lastVector) + "H";
    note = text.c_str();
  } else if (chip.powerDown) {
    note = "Power-down: only a reset wakes the CPU";
  } else if (chip.idle) {
    note = "Idle: the CPU waits for an interrupt";
  }
  if (!note) return;
  newLine();
  writeLabel(note);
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

Status handleGo(const CommandRow&) {
  const CommandParameters& p = commandParameters;
  const std::string& word = p.commandWord;
  bool isGo = word == "GO";
  // Words glued to GO or STEP (GO1, GOTO, STEP=...) and stray words after
  // the address (an unknown symbol, say) are refused rather than run from
  // wherever the PC happens to be.
  if ((!isGo && word != "STEP" && word != "S") || p.registerDigit != 255 || !p.extraWord.empty()) {
    failCommand(Error::Syntax);
    return Status::Done;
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
  if (profile.on) {
    flags |= runflag::kProfile;
    profile.touched = true;
  }
  const BreakPlan& plan = currentBreakPlan();
  const uint32_t interruptsBefore = chip.interruptsTaken;
  RunResult run = (flags & (runflag::kSingleStep | runflag::kPodCode)) ? runLoop(stopAddress, flags, plan)
                                                                       : runDemoGo(stopAddress, flags, plan);
  if (isGo) eraseRunningNotice();
  uartFlush();  // the serial output of the run reaches its file before the report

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
  if (!isGo) writeChipStepNote(chip.interruptsTaken != interruptsBefore);
  if (echoMode & echobit::kOn) writeEchoBlock();
  writeStatusLine();
  return Status::Done;
}
