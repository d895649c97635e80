// The run history: the model's state at any instruction of the last ten
// million, for stepping and running backwards.
//
// The model is deterministic, so the history keeps only snapshots (every
// kSnapshotInterval instructions, at the start of a run whose state a
// command has changed, and at the end of every run) and reaches any other
// moment by running forward from the snapshot before it. A snapshot holds
// the registers and SFRs, the PC, the time, the trace buffer and the chip
// state whole, and the memories as 2-KB blocks shared with the snapshot
// before wherever they are unchanged. What the serial port's receiver was
// told is logged, so a run forward again gets the same answers.
//
// The clock counts the instructions run with the history on: the run
// loops call historyAdvance after each stretch, outside their inner loops.
// Work mode records nothing (the pod's memory and ports cannot be undone).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

constexpr uint64_t kHistoryReach = 10'000'000;        // instructions kept within reach
constexpr size_t kHistoryBudgetBytes = 64u << 20;      // memory for the snapshots
constexpr uint64_t kSnapshotInterval = 65536;         // instructions between snapshots

struct HistoryStatus {
  bool on;
  uint64_t reach;  // instructions back from now that can be reached
  size_t snapshots;
  size_t bytes;
};

void setHistory(bool on);
bool historyOn();
HistoryStatus historyStatus();
// The instructions run with the history on, up to now.
uint64_t historyClock();

// The run loops (demo mode only): before a run, after each stretch of
// instructions run, and at its end.
void historyBeginRun();
void historyAdvance(uint64_t executed);
// A loop begins a stretch of instructions (after the history was told of
// the one before).
void historyStretchBegins();
void historyEndRun();

// Back k instructions: the state of that moment. False (nothing changed)
// when the history does not reach so far.
bool historyStepBack(uint64_t k);

// Back to the last instruction before now after which a breakpoint
// condition held or a watchpoint was touched. False when none is in the
// history (nothing changed). back: the instructions gone back; watchHit:
// the watchpoint (lastWatchHit describes it), else a breakpoint.
bool historyRunBack(uint64_t& back, bool& watchHit);

void resetHistory();
