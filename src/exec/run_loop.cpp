// The run loops: the demo loops of GO, one for each choice of tracing and
// breakpoints, and the general loop of STEP, the stepping commands and work
// mode, which looks at every hook its flags name.
#include "exec/run_loop.h"

#include <algorithm>

#include "exec/chip.h"
#include "exec/uart.h"

#include "console/output.h"
#include "console/state.h"
#include "exec/breakpoints.h"
#include "exec/history.h"
#include "exec/opcodes.h"
#include "exec/profile.h"
#include "exec/run_limit.h"
#include "exec/simulator.h"
#include "exec/threaded_core.h"
#include "exec/trace.h"
#include "exec/watchpoints.h"
#include "program/program_symbols.h"
#include "exec/waveform.h"
#include "platform/clock.h"
#include "report/waveform_file.h"
#include "target/access.h"
#include "target/target.h"

RunLimit runLimit;

namespace {

// The keyboard is looked at about once a millisecond: every kPollInterval
// instructions the loop reads the clock (no system call), and it asks the
// terminal only when the clock has moved, or after kMaxQuietChecks looks at
// a clock that stands still (the virtual clock of the tests never moves).
// In work mode an instruction may wait for the pod, so the clock is read
// after every one.
constexpr uint32_t kPollInterval = 4096;
constexpr uint32_t kMaxQuietChecks = 64;

constexpr uint8_t kRet = 0x22, kReti = 0x32;

// The machine cycles count when the current run began, and whether it
// stopped at the run limit.
uint64_t runStartCycles = 0;
bool stoppedAtLimit = false;


// True when the poll is due and ESC was pressed: the clock has moved since
// the last look at the keyboard, or it stood still for kMaxQuietChecks.
// The run limit is looked at on every poll, before the clock: it costs the
// run nothing per instruction.
bool escapeSeen(uint64_t& lastMs, uint32_t& quietChecks) {
  if (runLimit.maxCycles != 0 && target.machineCycles - runStartCycles >= runLimit.maxCycles) {
    stoppedAtLimit = true;
    return true;
  }
  uint64_t now = platform::nowMs();
  if (now == lastMs && ++quietChecks < kMaxQuietChecks) return false;
  lastMs = now;
  quietChecks = 0;
  return escapePressed();
}

// The instructions of the next stretch between two polls: kPollInterval,
// fewer as the run limit comes near (no instruction takes more than 4
// cycles), so that a run stops within one instruction of the limit. Asked
// once a stretch: the run pays nothing per instruction for it.
uint32_t stretchLength() {
  if (runLimit.maxCycles == 0) return kPollInterval;
  const uint64_t used = target.machineCycles - runStartCycles;
  const uint64_t left = used < runLimit.maxCycles ? runLimit.maxCycles - used : 0;
  return static_cast<uint32_t>(std::clamp<uint64_t>(left / 4, 1, kPollInterval));
}

// The end condition of a stepping command, after the instruction whose
// opcode was opcode; remaining counts down the instructions of kCount.
bool goalMet(const RunGoal& goal, uint8_t opcode, uint32_t& remaining) {
  const uint8_t sp = target.directSpace[sfr::SP];
  switch (goal.kind) {
    case RunGoal::kCount: return --remaining == 0;
    case RunGoal::kReturnTo: return target.pc == goal.address && sp == goal.stackPointer;
    case RunGoal::kReturnBelow: return (opcode == kRet || opcode == kReti) && sp < goal.stackPointer;
    case RunGoal::kReach: return target.pc == goal.address;
    case RunGoal::kSourceLine: {
      if (!startsSourceLine(target.pc) || (goal.overCalls && sp > goal.stackPointer)) return false;
      const SourceLine* line = sourceLineAt(target.pc);
      return line && (line->file != goal.sourceFile || line->line != goal.sourceLine);
    }
    case RunGoal::kNone: break;
  }
  return false;
}

// Tracing, breakpoints, the goal and the single step, out of the plain
// loop's way; true when the run ends here. tracedPc is the address the
// trace records the step under, or -1 for a step it leaves out.
[[gnu::noinline]] bool afterInstruction(uint16_t pc, uint8_t opcode, int tracedPc, unsigned flags,
                                        const BreakPlan& plan, const RunGoal& goal, uint32_t& remaining,
                                        RunResult& result) {
  if (flags & runflag::kProfile) countInstruction(pc, opcodeTable[opcode].cycles, branchTaken);
  if (flags & runflag::kWaveform) sampleWatchedBytes();
  if ((flags & runflag::kTrace) && tracedPc >= 0) recordTrace(static_cast<uint16_t>(tracedPc));
  if ((flags & runflag::kBreakpoints) && breakpointMet(plan, target.pc)) {
    result.hit = true;
    return true;
  }
  if ((flags & runflag::kGoal) && goalMet(goal, opcode, remaining)) {
    result.goalReached = true;
    return true;
  }
  return (flags & runflag::kSingleStep) != 0;
}

// A demo run of GO: the simulator runs the instructions between two looks
// at the keyboard on its own, in the order of the general loop below (a
// look, then the stop test, the instruction and afterEach, kPollInterval
// times). afterEach(lastPc, pc) does the tracing and the breakpoint tests
// and is true at a breakpoint. Each loop is a function of its own, which
// leaves it all the registers. runSlice(stopAddress, limit) runs one
// stretch: the simulator's own run below, or one of the fast loops
// (exec/threaded_core.h). While a waveform is recorded, its changes go to
// the file after each stretch, before the recorder could fill.
template <bool recording, typename RunSlice>
[[gnu::noinline]] RunResult runStretches(uint16_t stopAddress, RunSlice runSlice) {
  RunResult result;
  uint64_t lastMs = platform::nowMs();
  uint32_t quietChecks = kMaxQuietChecks;
  for (;;) {
    if (escapeSeen(lastMs, quietChecks)) {
      result.aborted = true;
      break;
    }
    const uint32_t stretch = stretchLength();
    historyStretchBegins();
    const DemoRun run = runSlice(stopAddress, stretch);
    if constexpr (recording) writeWaveformChanges();
    historyAdvance(run.executed);
    if (run.executed != 0) {
      result.executed = true;
      result.lastPc = run.lastPc;
    }
    if (run.ended) {
      result.hit = true;
      break;
    }
    if (run.executed < stretch) break;
  }
  return result;
}

template <bool recording, typename AfterEach>
RunResult runDemoLoop(uint16_t stopAddress, AfterEach afterEach) {
  return runStretches<recording>(stopAddress, [afterEach](uint16_t stop, uint32_t limit) {
    return runDemoInstructions(stop, limit, afterEach);
  });
}

// The same loop with the profile's counting or the waveform's sampling (or
// both) before afterEach: loops of their own, so that a run without them
// tests nothing for them. In demo mode the code bytes do not change while
// the run goes on, so the opcode at lastPc is the one just executed; the
// sampling takes the run's cycles so far, which the run adds to the time
// only at the end of each stretch.
// The runners of the two demo loops: the plain one and the one with the
// look at each instruction's accesses (below).
struct DemoLoop {
  template <bool recording, typename AfterEach>
  RunResult run(uint16_t stopAddress, AfterEach afterEach) const {
    return runDemoLoop<recording>(stopAddress, afterEach);
  }
};

template <typename Loop, typename AfterEach>
RunResult runWithHooks(const Loop& loop, uint16_t stopAddress, unsigned hooks, AfterEach afterEach) {
  const auto cyclesAt = [](uint16_t address) { return opcodeTable[target.codeMemory[address]].cycles; };
  switch (hooks) {
    case 0:
      return loop.template run<false>(stopAddress, afterEach);
    case runflag::kProfile:
      return loop.template run<false>(stopAddress, [afterEach, cyclesAt](uint16_t lastPc, uint16_t pc) {
        countInstruction(lastPc, cyclesAt(lastPc), branchTaken);
        return afterEach(lastPc, pc);
      });
    case runflag::kWaveform:
      return loop.template run<true>(stopAddress, [afterEach](uint16_t lastPc, uint16_t pc, unsigned cyclesOfRun) {
        sampleWatchedBytes(cyclesOfRun);
        return afterEach(lastPc, pc);
      });
    default:
      return loop.template run<true>(stopAddress,
                                     [afterEach, cyclesAt](uint16_t lastPc, uint16_t pc, unsigned cyclesOfRun) {
                                       countInstruction(lastPc, cyclesAt(lastPc), branchTaken);
                                       sampleWatchedBytes(cyclesOfRun);
                                       return afterEach(lastPc, pc);
                                     });
  }
}

template <typename AfterEach>
RunResult runDemoLoop(uint16_t stopAddress, unsigned hooks, AfterEach afterEach) {
  return runWithHooks(DemoLoop{}, stopAddress, hooks, afterEach);
}

// GO in demo mode, with a loop of its own for each choice of tracing,
// breakpoints, profile and waveform, so that the plain run tests nothing
// and the others only what they need.
RunResult runDemoGo(uint16_t stopAddress, unsigned flags, const BreakPlan& plan) {
  // This is the one place that picks the loop a run takes. The fast loops
  // serve the plain run, the trace, address and value breakpoints, in the
  // core model and the chip models alike, and a waveform recording alone;
  // the profile, a waveform with anything else, a
  // branch breakpoint and the byte at SP as a watched register take the
  // simulator's own run (threaded_core::serves, servesWaveform).
  const bool tracing = (flags & runflag::kTrace) != 0;
  const BreakPlan* const breakPlan = (flags & runflag::kBreakpoints) ? &plan : nullptr;
  if ((flags & runflag::kHooks) == 0 && threaded_core::serves(breakPlan, tracing)) {
    const threaded_core::Watch watch{tracing, breakPlan};
    return runStretches<false>(stopAddress, [&watch](uint16_t stop, uint32_t limit) {
      return threaded_core::run(stop, limit, watch);
    });
  }
  if ((flags & runflag::kHooks) == runflag::kWaveform && threaded_core::servesWaveform(breakPlan, tracing)) {
    threaded_core::Watch watch{false, nullptr};
    watch.waveform = true;
    return runStretches<true>(stopAddress, [&watch](uint16_t stop, uint32_t limit) {
      return threaded_core::run(stop, limit, watch);
    });
  }
  const unsigned hooks = flags & runflag::kHooks;
  switch (flags & ~runflag::kHooks) {
    case 0:
      return runDemoLoop(stopAddress, hooks, [](uint16_t, uint16_t) { return false; });
    case runflag::kBreakpoints:
      return runDemoLoop(stopAddress, hooks,
                         [&plan](uint16_t, uint16_t pc) { return breakpointMet(plan, pc); });
    case runflag::kTrace:
      return runDemoLoop(stopAddress, hooks, [](uint16_t lastPc, uint16_t) {
        recordTrace(lastPc);
        return false;
      });
    default:  // both
      return runDemoLoop(stopAddress, hooks, [&plan](uint16_t lastPc, uint16_t pc) {
        recordTrace(lastPc);
        return breakpointMet(plan, pc);
      });
  }
}

// STEP, the stepping commands, and GO in work mode, where an instruction
// may wait for the pod.
RunResult runGeneralLoop(uint16_t stopAddress, unsigned flags, const BreakPlan& plan, const RunGoal& goal) {
  RunResult result;
  uint64_t lastMs = platform::nowMs();
  uint32_t quietChecks = kMaxQuietChecks;  // the first pass looks at once
  uint32_t countdown = 1;
  uint32_t remaining = goal.count;
  int lastPc = -1;  // none executed yet
  uint64_t executed = 0, recorded = 0;  // instructions run, and told to the history
  // In the chip models a halted step (idle, power-down) is traced as GO's
  // loops trace it: not at all, unless it wakes the CPU, and then under the
  // last instruction run since the last poll (the halted PC before any).
  uint16_t lastRun = target.pc;
  for (;;) {
    uint16_t pc = target.pc;
    // In demo mode every code byte is the model's: the opcode is read from
    // it straight. In work mode the access operations fetch it, from the pod
    // where the block is the user's.
    uint8_t opcode = (flags & runflag::kPodCode) ? readCodeAt(pc) : target.codeMemory[pc];
    if (--countdown == 0) {
      countdown = (flags & runflag::kPodCode) ? 1 : stretchLength();
      if (flags & runflag::kWaveform) writeWaveformChanges();
      historyAdvance(executed - recorded);
      recorded = executed;
      historyStretchBegins();
      lastRun = target.pc;
      if (escapeSeen(lastMs, quietChecks)) {
        result.aborted = true;
        break;
      }
    }
    // STEP has no stop address: FFFFh stands for none, and a step there runs.
    if (pc == stopAddress && !(flags & runflag::kSingleStep)) break;
    lastPc = pc;
    const bool halted = chipHalted();
    const bool watched = (flags & runflag::kWatch) && !halted && watchBefore(pc, opcode);
    executeInstruction(opcode);
    ++executed;
    if (result.instructions != UINT32_MAX) ++result.instructions;
    if (!halted) lastRun = pc;
    const int tracedPc = !halted || target.pc != pc ? lastRun : -1;
    const bool ends = afterInstruction(pc, opcode, tracedPc, flags, plan, goal, remaining, result);
    if (watched) [[unlikely]] {
      watchAfter();
      result.watchHit = true;
      break;
    }
    if (ends) break;
  }
  historyAdvance(executed - recorded);
  result.executed = lastPc >= 0;
  result.lastPc = static_cast<uint16_t>(lastPc);
  return result;
}

// GO in demo mode with watchpoints: the simulator's demo run, with the
// look at each instruction's accesses before it. A watched instruction
// still runs and is traced; the run ends after it.
template <bool recording, typename AfterEach>
RunResult runWatchedLoop(uint16_t stopAddress, AfterEach afterEach) {
  bool watchStopped = false;
  RunResult result = runStretches<recording>(stopAddress, [afterEach, &watchStopped](uint16_t stop, uint32_t limit) {
    bool watched = false;
    const auto look = [&watched](uint16_t pc, uint8_t opcode, uint64_t now) {
      watched = watchBefore(pc, opcode);
      if (watched && chipModelActive()) [[unlikely]] {
        // The timer counts live in the chip state while the run goes on:
        // the old value is the byte's as the instruction begins.
        chipBringTimerBytesUpTo(now);
        watchRereadOldValue();
      }
    };
    const auto afterLook = [&afterEach, &watched, &watchStopped](uint16_t lastPc, uint16_t pc, unsigned cycles) {
      const bool hit = simulator_detail::callAfterEach(afterEach, lastPc, pc, cycles);
      if (!watched) [[likely]]
        return hit;
      watchAfter();
      watchStopped = true;
      return true;
    };
    return runDemoInstructions(stop, limit, afterLook, look);
  });
  if (watchStopped) {
    result.hit = false;
    result.watchHit = true;
  }
  return result;
}

struct WatchedLoop {
  template <bool recording, typename AfterEach>
  RunResult run(uint16_t stopAddress, AfterEach afterEach) const {
    return runWatchedLoop<recording>(stopAddress, afterEach);
  }
};

RunResult runWatchedDemoGo(uint16_t stopAddress, unsigned flags, const BreakPlan& plan) {
  const WatchedLoop loop;
  const unsigned hooks = flags & runflag::kHooks;
  switch (flags & (runflag::kTrace | runflag::kBreakpoints)) {
    case 0:
      return runWithHooks(loop, stopAddress, hooks, [](uint16_t, uint16_t) { return false; });
    case runflag::kBreakpoints:
      return runWithHooks(loop, stopAddress, hooks,
                          [&plan](uint16_t, uint16_t pc) { return breakpointMet(plan, pc); });
    case runflag::kTrace:
      return runWithHooks(loop, stopAddress, hooks, [](uint16_t lastPc, uint16_t) {
        recordTrace(lastPc);
        return false;
      });
    default:
      return runWithHooks(loop, stopAddress, hooks, [&plan](uint16_t lastPc, uint16_t pc) {
        recordTrace(lastPc);
        return breakpointMet(plan, pc);
      });
  }
}

// The loop a run takes, chosen once from its flags.
RunResult runChosenLoop(uint16_t stopAddress, unsigned flags, const BreakPlan& plan, const RunGoal& goal) {
  if (flags & runflag::kGeneral) return runGeneralLoop(stopAddress, flags, plan, goal);
  if (flags & runflag::kWatch) return runWatchedDemoGo(stopAddress, flags, plan);
  return runDemoGo(stopAddress, flags, plan);
}

}  // namespace

void resetRunLimit() { runLimit = RunLimit{}; }

unsigned currentRunFlags() {
  unsigned flags = 0;
  if (trace.traceOn) flags |= runflag::kTrace;
  if (breakpoints.breakFlags & breakflag::kKinds) flags |= runflag::kBreakpoints;
  if (target.workMode) flags |= runflag::kPodCode;
  if (chipModelActive() && (breakpoints.breakFlags & breakflag::kValue)) {
    switch (breakpoints.watchRegister) {
      case sfr::TL0: case sfr::TH0: case sfr::TL1: case sfr::TH1: case chip_sfr::TL2: case chip_sfr::TH2:
        flags |= runflag::kTimerWatch;
        break;
      default:
        break;
    }
  }
  if (profile.on) {
    flags |= runflag::kProfile;
    profile.touched = true;
  }
  if (waveform.on) flags |= runflag::kWaveform;
  // In work mode the code may be the pod's, which the look at an
  // instruction's accesses does not read: watchpoints are the model's.
  if (watchList.count != 0 && !target.workMode) {
    rebuildWatchPlan();
    flags |= runflag::kWatch;
  }
  return flags;
}

RunResult runProgram(uint16_t stopAddress, unsigned flags, const RunGoal& goal) {
  const BreakPlan& plan = currentBreakPlan();
  runStartCycles = target.machineCycles;
  stoppedAtLimit = false;
  const uint32_t interruptsBefore = chip.interruptsTaken;
  // What the commands changed since the last run is a change from now.
  // While the run goes on, the timer model notes the count bytes.
  // The file reaches the run's start first: after the history took the
  // model back, it goes on from the time it had reached.
  if (flags & runflag::kWaveform) {
    sampleWatchedBytes();
    writeWaveformChanges();
    waveformRunBegins(chipModelActive());
  }
  historyBeginRun();
  RunResult result = runChosenLoop(stopAddress, flags, plan, goal);
  // The chip models bring the count bytes up to date as the run ends; a
  // count the last instruction set stands in its byte.
  if (flags & runflag::kWaveform) {
    waveformRunEnds();
    sampleWatchedBytes();
    writeWaveformChanges();
  }
  historyEndRun();
  uartFlush();  // the serial output of the run reaches its file before the report
  result.interruptEntered = chip.interruptsTaken != interruptsBefore;
  result.limitReached = stoppedAtLimit;
  if (stoppedAtLimit) runLimit.reached = true;
  return result;
}
