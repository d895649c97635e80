/*
 * Serves real time from the monotonic clock and virtual time from a counter that delayMs moves
 * forward, so a virtual wait returns at once.
 */
#include "platform/clock.h"

#include <time.h>

#include "platform/platform.h"
#include "platform/screen.h"

namespace platform {

namespace {
uint64_t virtualNow = 0;
uint64_t virtualDelays = 0;
}  // namespace

uint64_t realMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
}

void delayMs(unsigned milliseconds) {
  if (backend() == Backend::Virtual) {
    virtualNow += milliseconds;
    virtualDelays += milliseconds;
    return;
  }
  // Shows what was written so far before the program goes to sleep.
  screenFlush();
  timespec pause{static_cast<time_t>(milliseconds / 1000),
                 static_cast<long>(milliseconds % 1000) * 1000000L};
  // A signal ends nanosleep early and leaves the rest in pause, so the loop sleeps on for what
  // remains.
  while (nanosleep(&pause, &pause) != 0) {
  }
}

uint64_t nowMs() { return backend() == Backend::Virtual ? virtualNow : realMs(); }

uint64_t virtualDelayTotalMs() { return virtualDelays; }

void resetVirtualClock() {
  virtualNow = 0;
  virtualDelays = 0;
}

}  // namespace platform
