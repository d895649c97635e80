// What GO, STEP and the stepping commands show around a run: the start
// line, the notice while it runs, the last instruction, how it stopped, the
// register block and the status line.
#pragma once
#include <cstdint>
#include <string>

#include "exec/run_loop.h"

// The start line: 15 blanks and the instruction at address, no new line.
void writeRunStartLine(uint16_t address);

// GO's layout: a new line, then "press ESC to stop" on the screen until
// the run ends.
void beginLongRun();

// "Next command:  " with the instruction at the PC and the time, as a line
// of its own.
void writeRunStatusLine();

// Everything after the run. longRun: GO's layout (the "..." line and the
// last instruction when the run moved on); otherwise STEP's. The stop line
// is "Abort with Escape", "Meet Break", or goalText when the goal ended the
// run (none when goalText is empty); the register block and the status
// line follow.
void finishRunReport(uint16_t startPc, bool longRun, const RunResult& run, const std::string& goalText = "");
