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
// An instruction that ended at end wrote the SFR at address (the counts
// were brought up to end before it).
void timerSfrWritten(uint8_t address, uint64_t end);
// The first cycle after now at which a timer overflows; kNoChipEvent when
// none runs.
uint64_t nextTimerEvent(uint64_t now);

// T0 or T1 (bits 4 and 5 of fallen, P3's pins) went from 1 to 0 in cycle
// at: a timer in counter mode counts it.
void countPinEdges(uint8_t fallen, uint64_t at);
// T2 (bit 0) or T2EX (bit 1) of P1 fell in cycle at.
void timer2PinsFell(uint8_t fallen, uint64_t at);

// For the serial port and the overview.
bool timerRuns(int timer);
// Timer 1 in mode 2, running: cycles between overflows (0 otherwise).
uint64_t timer1OverflowPeriod();
// The machine cycle in which timer 1's overflows-th overflow (1 or more)
// after the timers' cycle comes, as it runs now; kNoChipEvent when it
// stands still.
uint64_t timer1OverflowCycle(uint64_t overflows);
// Timer 2 as a baud-rate generator: states between overflows (0 when it is
// not one), and states to its next one.
uint64_t timer2OverflowPeriodStates();
uint64_t timer2StatesToOverflow();
