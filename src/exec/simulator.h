// The 8051 instruction simulator.
#pragma once
#include <cstdint>

// 1 when the last executed instruction loaded the PC itself (a jump, call
// or return, or a conditional jump whose condition held).
extern uint8_t branchTaken;

// Executes the instruction at target.pc whose opcode the caller has read;
// afterwards pc addresses the next instruction and the elapsed time has
// advanced by the instruction's machine cycles.
void executeInstruction(uint8_t opcode);
