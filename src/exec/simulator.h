// The 8051 instruction simulator.
#pragma once
#include <array>
#include <cstdint>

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

// In demo mode, with nothing to look at between instructions: executes from
// target.pc until limit instructions have run or the PC reaches stopAddress,
// whose instruction is not executed. Opcodes are read from the model as they
// are, and PC, registers, time and branchTaken end as executeInstruction
// would have left them.
struct DemoRun {
  uint32_t executed;
  uint16_t lastPc;  // of the last instruction executed; target.pc when none
};
DemoRun runDemoInstructions(uint16_t stopAddress, uint32_t limit);
