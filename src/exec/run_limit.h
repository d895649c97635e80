// The run limit of --max-cycles: a GO or STEP that has run this many
// machine cycles stops as ESC would stop it, after the first instruction
// that ends at or past the limit. Looked at where the run loops already
// look for ESC (their stretches between polls shorten as the limit comes
// near), so it costs nothing per instruction.
#pragma once
#include <cstdint>

struct RunLimit {
  uint64_t maxCycles = 0;  // 0: no limit
  bool reached = false;    // a run has stopped at it since start
};
extern RunLimit runLimit;
// No limit (resetDefaults).
void resetRunLimit();
