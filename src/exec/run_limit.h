// The run limit of --max-cycles: a GO or STEP that has run this many
// machine cycles stops as ESC would stop it. Looked at where the run loops
// already look for ESC, so it costs nothing per instruction; a run may go
// on for up to one poll interval (a few thousand instructions) past it.
#pragma once
#include <cstdint>

struct RunLimit {
  uint64_t maxCycles = 0;  // 0: no limit
  bool reached = false;    // a run has stopped at it since start
};
extern RunLimit runLimit;
// No limit (resetDefaults).
void resetRunLimit();
