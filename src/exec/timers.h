// Timers 0 and 1 (and timer 2 on the 8052) of the chip models. The counts
// are kept lazily: the SFR bytes are brought up to a cycle when someone
// looks (syncTimers), and the next overflow is found by arithmetic, so a
// timer costs nothing per instruction and one that is off nothing at all.
// Pure: acts on the SFR bytes and ChipState.
#pragma once
#include <cstdint>

// The run begins at now: the SFR bytes are the counts at now.
void startTimers(uint64_t now);
// Brings the counts, the overflow flags and their requests up to now.
void syncTimers(uint64_t now);
// An instruction that began at start wrote the SFR at address (the counts
// were brought up to start before it).
void timerSfrWritten(uint8_t address, uint64_t start);
// The first cycle after now at which a timer overflows; kNoChipEvent when
// none runs.
uint64_t nextTimerEvent(uint64_t now);
