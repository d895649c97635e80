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
// At an instruction boundary: enters the interrupt to be taken now, if any
// (the 2-cycle LCALL to its vector), and wakes an idle CPU.
ChipStep serveInterrupts(uint16_t pc, uint64_t now);

// What follows is inline: the fast run loops take RETI without leaving
// their interpreter.
namespace interrupts_detail {

// The sources whose flags are set, one bit each in polling order (bit 0
// INT0 ... bit 5 timer 2, which only the 8052 has).
inline unsigned requestedSources() {
  const uint8_t* const d = target.directSpace;
  const unsigned tcon = d[sfr::TCON];
  unsigned sources = (tcon >> 1 & 0x01) | (tcon >> 4 & 0x02) | (tcon >> 1 & 0x04) | (tcon >> 4 & 0x08);
  if (d[sfr::SCON] & 0x03) sources |= 0x10;                                      // TI, RI
  if (chip.model == ChipModel::k8052 && (d[chip_sfr::T2CON] & 0xC0)) sources |= 0x20;  // TF2, EXF2
  return sources;
}

// The source that would be taken once its request is ready, or -1: enabled,
// requesting, admitted by the level in progress (a high handler keeps every
// request out, a low one the low ones), high level first, then the polling
// order.
inline int candidateSource() {
  const unsigned ie = target.directSpace[sfr::IE];
  if (!(ie & 0x80) || (chip.inProgress & 0x02)) return -1;  // EA
  const unsigned pending = ie & requestedSources();
  const unsigned high = pending & target.directSpace[sfr::IP];
  const unsigned admitted = high ? high : (chip.inProgress & 0x01) ? 0 : pending;
  return admitted ? __builtin_ctz(admitted) : -1;
}

// No interrupt at the boundary at cycle end: one more instruction runs.
inline void holdOffAt(uint64_t end) {
  chip.holdOff = true;
  chip.holdOffAt = end;
}

}  // namespace interrupts_detail

// The first cycle at or after now at which serveInterrupts could enter an
// interrupt; kNoChipEvent when none can come without an SFR change.
[[gnu::always_inline]] inline uint64_t nextInterruptCheck(uint64_t now) {
  const int source = interrupts_detail::candidateSource();
  if (source < 0) return kNoChipEvent;
  uint64_t ready = chip.requestReady[source];
  if (chip.holdOff && ready <= chip.holdOffAt) ready = chip.holdOffAt + 1;
  return ready > now ? ready : now;
}

// RETI, which ends at end: the level in progress ends (the higher one, if
// both are), and one more instruction runs first. A request the end lets in
// is the only thing that can bring the next event forward.
[[gnu::always_inline]] inline void returnFromInterrupt(uint64_t end) {
  chip.inProgress &= static_cast<uint8_t>((chip.inProgress & 0x02) ? ~0x02 : ~0x01);
  interrupts_detail::holdOffAt(end);
  const uint64_t check = nextInterruptCheck(end);
  if (check < chipNextEvent) chipNextEvent = check;
}

// The source whose vector is at address ("TIMER0"), or "?".
const char* interruptNameAt(uint16_t vector);
