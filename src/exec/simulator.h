// The 8051 instruction simulator.
#pragma once
#include <array>
#include <cstdint>
#include <type_traits>

#include "exec/chip.h"
#include "exec/waveform.h"
#include "target/target.h"

// 1 when the last executed instruction loaded the PC itself (a jump, call
// or return, or a conditional jump whose condition held).
extern uint8_t branchTaken;

// The bodies of the 256 opcodes in either mode, for executeInstruction.
namespace simulator_detail {
using Executor = void (*)();
extern const std::array<Executor, 256> demoExecutors;
extern const std::array<Executor, 256> workExecutors;
// The same in the 8051 and 8052 models: peripherals, upper RAM and the
// interrupt system, with chipService called when chipNextEvent is reached.
extern const std::array<Executor, 256> chipDemoExecutors;
extern const std::array<Executor, 256> chipWorkExecutors;
}  // namespace simulator_detail

// Executes the instruction at target.pc whose opcode the caller has read;
// afterwards pc addresses the next instruction and the elapsed time has
// advanced by the instruction's machine cycles. Inline: the caller's loop
// then holds the one call of the opcode's body.
inline void executeInstruction(uint8_t opcode) {
  using namespace simulator_detail;
  if (chipModelActive()) [[unlikely]] {
    (target.workMode ? chipWorkExecutors : chipDemoExecutors)[opcode]();
    return;
  }
  (target.workMode ? workExecutors : demoExecutors)[opcode]();
}

// Adds machine cycles to the elapsed time, one microsecond each.
void addMachineCycles(unsigned cycles);

// One instruction of a demo run, which holds the PC and sums the cycles
// itself: the bodies take the PC and return the new one with the cycles.
namespace simulator_detail {
struct RunStep {
  uint16_t pc;
  uint16_t cycles;
};
using RunExecutor = RunStep (*)(uint16_t pc);
extern const std::array<RunExecutor, 256> runExecutors;
// In the 8051 and 8052 models the bodies also take the cycle the
// instruction starts at.
using ChipRunExecutor = RunStep (*)(uint16_t pc, uint64_t now);
extern const std::array<ChipRunExecutor, 256> chipRunExecutors;

// While the CPU is in idle or power-down: time runs, no instruction.
// Returns the cycles that went by (at most a bounded step) and the PC,
// which is a vector when an interrupt woke the CPU.
ChipStep chipHaltedStep(uint16_t pc, uint64_t now);
}  // namespace simulator_detail

struct DemoRun {
  uint32_t executed;
  uint16_t lastPc;  // of the last instruction executed; target.pc when none
  bool ended;       // afterEach ended the run
};

namespace simulator_detail {
// afterEach(lastPc, pc), or afterEach(lastPc, pc, cycles) for one that takes
// the machine cycles the run has summed so far as well.
template <typename AfterEach>
[[gnu::always_inline]] inline bool callAfterEach(AfterEach& afterEach, uint16_t lastPc, uint16_t pc,
                                                 unsigned cycles) {
  if constexpr (std::is_invocable_v<AfterEach&, uint16_t, uint16_t, unsigned>)
    return afterEach(lastPc, pc, cycles);
  else
    return afterEach(lastPc, pc);
}

// The look before each instruction of a caller that has none.
struct NoLook {
  void operator()(uint16_t, uint8_t, uint64_t) const {}
};
}  // namespace simulator_detail

// runDemoInstructions (below) in the 8051 and 8052 models (see
// exec/chip.h): the event test after every instruction, and no instruction
// while the CPU is halted. A halted step counts as one of the limit, so the
// caller's ESC poll goes on.
template <typename AfterEach, typename BeforeEach = simulator_detail::NoLook>
[[gnu::always_inline]] inline DemoRun runChipInstructions(uint16_t stopAddress, uint32_t limit,
                                                          AfterEach&& afterEach, BeforeEach&& beforeEach = {}) {
  using namespace simulator_detail;
  const uint8_t* const code = target.codeMemory;
  const uint64_t base = target.machineCycles;
  uint16_t pc = target.pc;
  uint16_t lastPc = pc;
  uint32_t cycles = 0;
  uint32_t remaining = limit;
  bool ended = false;
  chipEnterRun(base);
  while (remaining != 0 && pc != stopAddress) {
    --remaining;
    if (chipHalted()) [[unlikely]] {
      const ChipStep step = chipHaltedStep(pc, base + cycles);
      cycles += step.cycles;
      if (step.pc == pc) {
        sampleAfterHaltedStep(cycles);
        continue;
      }
      // Woken by an interrupt: the breakpoints see its vector. (Such a
      // wake is rare: chipService runs the idle time on its own as far as
      // it can see.)
      pc = step.pc;
    } else {
      lastPc = pc;
      const uint8_t opcode = code[pc];
      beforeEach(pc, opcode, base + cycles);
      const RunStep step = chipRunExecutors[opcode](pc, base + cycles);
      pc = step.pc;
      cycles += step.cycles;
      if (base + cycles >= chipNextEvent) [[unlikely]] {
        const ChipStep service = chipService(pc, base + cycles);
        pc = service.pc;
        cycles += service.cycles;
      }
    }
    if (callAfterEach(afterEach, lastPc, pc, cycles)) {
      ended = true;
      break;
    }
  }
  chipLeaveRun(base + cycles);
  target.pc = pc;
  addMachineCycles(cycles);
  // Halted steps count as executed, so the caller polls on.
  return {limit - remaining, lastPc, ended};
}

// In demo mode: executes from target.pc until limit instructions have run,
// the PC reaches stopAddress (whose instruction is not executed) or
// afterEach(lastPc, pc), asked after every instruction with its address and
// the new PC, returns true. Opcodes are read from the model as they are, and
// PC, registers, time and branchTaken end as executeInstruction would have
// left them. While the run goes on, target.pc and the time stand where the
// run began; afterEach sees every other part of the target as it is.
//
// An afterEach that takes a third argument gets the machine cycles of the
// run's instructions so far as well: the time of the instruction's end is
// then target.machineCycles plus that, without a count of its own.
//
// beforeEach(pc, opcode, now), when given, looks at each instruction before
// it runs; now is the machine cycle it starts at. A halted step of the chip
// models runs no instruction and gets no look. The look cannot end the run:
// one that wants the run to end after the instruction has its afterEach
// say so.
//
// Inline, so that each caller gets a loop of its own with its afterEach in
// it: few values live across the call of the body, and all of them stay in
// registers.
template <typename AfterEach, typename BeforeEach = simulator_detail::NoLook>
[[gnu::always_inline]] inline DemoRun runDemoInstructions(uint16_t stopAddress, uint32_t limit,
                                                          AfterEach&& afterEach, BeforeEach&& beforeEach = {}) {
  using namespace simulator_detail;
  if (chipModelActive()) [[unlikely]]
    return runChipInstructions(stopAddress, limit, afterEach, beforeEach);
  const uint8_t* const code = target.codeMemory;
  uint16_t pc = target.pc;
  uint16_t lastPc = pc;
  unsigned cycles = 0;
  uint32_t remaining = limit;
  bool ended = false;
  while (remaining != 0 && pc != stopAddress) {
    lastPc = pc;
    const uint8_t opcode = code[pc];
    beforeEach(pc, opcode, target.machineCycles + cycles);
    const RunStep step = runExecutors[opcode](pc);
    pc = step.pc;
    cycles += step.cycles;
    --remaining;
    if (callAfterEach(afterEach, lastPc, pc, cycles)) {
      ended = true;
      break;
    }
  }
  target.pc = pc;
  addMachineCycles(cycles);
  return {limit - remaining, lastPc, ended};
}

// The same with nothing to look at between instructions.
DemoRun runDemoInstructions(uint16_t stopAddress, uint32_t limit);

// branchTaken back to its start value (resetDefaults).
void resetSimulator();
