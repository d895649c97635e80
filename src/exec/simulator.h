// The 8051 instruction simulator.
#pragma once
#include <array>
#include <cstdint>
#include <type_traits>

#include "target/target.h"

// 1 when the last executed instruction loaded the PC itself (a jump, call
// or return, or a conditional jump whose condition held).
extern uint8_t branchTaken;

// The bodies of the 256 opcodes in either mode, for executeInstruction.
namespace simulator_detail {
using Executor = void (*)();
extern const std::array<Executor, 256> demoExecutors;
extern const std::array<Executor, 256> workExecutors;
}  // namespace simulator_detail

// Executes the instruction at target.pc whose opcode the caller has read;
// afterwards pc addresses the next instruction and the elapsed time has
// advanced by the instruction's machine cycles. Inline: the caller's loop
// then holds the one call of the opcode's body.
inline void executeInstruction(uint8_t opcode) {
  using namespace simulator_detail;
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
}  // namespace simulator_detail

struct DemoRun {
  uint32_t executed;
  uint16_t lastPc;  // of the last instruction executed; target.pc when none
  bool ended;       // afterEach ended the run
};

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
// Inline, so that each caller gets a loop of its own with its afterEach in
// it: few values live across the call of the body, and all of them stay in
// registers.
template <typename AfterEach>
[[gnu::always_inline]] inline DemoRun runDemoInstructions(uint16_t stopAddress, uint32_t limit,
                                                          AfterEach&& afterEach) {
  using namespace simulator_detail;
  const uint8_t* const code = target.codeMemory;
  uint16_t pc = target.pc;
  uint16_t lastPc = pc;
  unsigned cycles = 0;
  uint32_t remaining = limit;
  bool ended = false;
  while (remaining != 0 && pc != stopAddress) {
    lastPc = pc;
    const RunStep step = runExecutors[code[pc]](pc);
    pc = step.pc;
    cycles += step.cycles;
    --remaining;
    bool end;
    if constexpr (std::is_invocable_v<AfterEach, uint16_t, uint16_t, unsigned>)
      end = afterEach(lastPc, pc, cycles);
    else
      end = afterEach(lastPc, pc);
    if (end) {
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
