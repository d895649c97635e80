// The one clock of the program. The virtual back end uses a virtual clock,
// so fixed delays cost nothing in tests and can be asserted.
#pragma once
#include <cstdint>

namespace platform {

void delayMs(unsigned milliseconds);
// Milliseconds since an arbitrary start; virtual time in the virtual back end.
uint64_t nowMs();
// Real milliseconds since an arbitrary start, in every back end: the waits of
// a real device (the serial line) take real time even under the virtual clock.
uint64_t realMs();
// Virtual back end: total of all delays since the last reset.
uint64_t virtualDelayTotalMs();
void resetVirtualClock();

}  // namespace platform
