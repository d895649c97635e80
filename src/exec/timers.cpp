#include "exec/timers.h"

#include "exec/chip.h"
#include "exec/interrupts.h"

void startTimers(uint64_t now) { chip.timersSyncedTo = now; }

void syncTimers(uint64_t now) {
  if (now > chip.timersSyncedTo) chip.timersSyncedTo = now;
}

void timerSfrWritten(uint8_t, uint64_t) {}

uint64_t nextTimerEvent(uint64_t) { return kNoChipEvent; }
