// GO's fast loops in demo mode: one interpreter function for each choice of
// what is looked at between instructions (nothing, breakpoints, the trace,
// both), with threaded dispatch and the busiest registers of the 8051 held
// in host registers for the length of a run.
//
// They give exactly what the general loop gives (runDemoInstructions with
// the same afterEach): the same target state, time, routing state of the
// access operations, branchTaken, trace entries and breakpoint stops.
// Instructions whose operands reach ACC or PSW as bytes, indirect addresses
// and stack bytes above 7Fh and the rest of the rare cases are run by the
// simulator's own bodies, with the held registers written back around them.
#pragma once
#include <cstdint>

#include "exec/breakpoints.h"
#include "exec/simulator.h"

namespace threaded_core {

// What a fast run looks at after each instruction.
struct Watch {
  bool trace;                // record into the trace buffer
  const BreakPlan* plan;     // address and value breakpoints, or nullptr
  // A waveform recording's bytes, looked at after each instruction that
  // could write one and after the chip's service (its sampleWatchedBytes
  // with the run's cycles); served alone, without trace and breakpoints
  // (servesWaveform).
  bool waveform = false;
};

// True when a fast loop serves a run with a waveform recording and nothing
// else to look at.
bool servesWaveform(const BreakPlan* plan, bool tracing);

// True when a fast loop serves the watching: a branch breakpoint needs
// branchTaken after every instruction, which only the general loop keeps,
// and the byte at SP (a trace column, the value breakpoint's register) has
// no fixed place to read it from. plan: nullptr without breakpoints.
bool serves(const BreakPlan* plan, bool tracing);

// In demo mode: as runDemoInstructions(stopAddress, limit, afterEach) with
// the afterEach that watch describes.
DemoRun run(uint16_t stopAddress, uint32_t limit, const Watch& watch);

}  // namespace threaded_core
