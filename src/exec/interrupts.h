// The interrupt system of the 8051 and 8052 models: five sources (six on
// the 8052) at two priority levels, polled in a fixed order within a level;
// a high-priority request interrupts a low-priority handler, never the
// reverse. Pure: it acts on the SFR bytes and ChipState.
#pragma once
#include <cstdint>

#include "exec/chip.h"

// The sources in polling order, and their vectors.
enum InterruptSource : uint8_t {
  kExternal0, kTimer0, kExternal1, kTimer1, kSerialPort, kTimer2, kInterruptSources
};
inline constexpr uint16_t kInterruptVector[kInterruptSources] = {0x03, 0x0B, 0x13, 0x1B, 0x23, 0x2B};
inline constexpr const char* kInterruptName[kInterruptSources] = {"INT0", "TIMER0", "INT1",
                                                                  "TIMER1", "SERIAL", "TIMER2"};

// True while the source's flag (or flags) is set.
bool interruptRequested(int source);
// The source's request counts from cycle ready on (its flag was set in the
// machine cycle two before).
void noteInterruptRequest(int source, uint64_t ready);

// The run begins: nothing to bring in (the flags are SFR bits).
void startInterrupts(uint64_t now);
// IE or IP was written by an instruction that ended at end: one more
// instruction runs before an interrupt.
void interruptControlWritten(uint64_t end);
// An instruction that ended at end wrote the byte at address, which held
// before: the request flags it set count from the poll after it.
void interruptFlagsWritten(uint8_t address, uint8_t before, uint64_t end);
// RETI, which ends at end: the level in progress ends, and one more
// instruction runs first.
void endInterruptLevel(uint64_t end);
// At an instruction boundary: enters the interrupt to be taken now, if any
// (the 2-cycle LCALL to its vector), and wakes an idle CPU.
ChipStep serveInterrupts(uint16_t pc, uint64_t now);
// The first cycle at or after now at which serveInterrupts could enter an
// interrupt; kNoChipEvent when none can come without an SFR change.
uint64_t nextInterruptCheck(uint64_t now);

// The source whose vector is at address ("TIMER0"), or "?".
const char* interruptNameAt(uint16_t vector);
