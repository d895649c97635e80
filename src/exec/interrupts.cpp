/*
 * Times 8051 interrupt requests and enters their handlers. The request flags stay in the SFR bytes
 * of target.directSpace, while chip.requestReady holds, per source, the time from which a request
 * may be taken; noteInterruptRequest and interruptFlagsWritten set it. serveInterrupts compares
 * that time with now, pushes the return address and returns the new PC and the cycles spent. It
 * leaves target.pc alone, so the caller has to apply the step.
 */
#include "exec/interrupts.h"

#include "exec/pins.h"
#include "target/target.h"

namespace {

uint8_t& sfrByte(uint8_t address) { return target.directSpace[address]; }

constexpr uint8_t kTf0 = 0x20, kTf1 = 0x80, kIe0 = 0x02, kIe1 = 0x08, kIt0 = 0x01, kIt1 = 0x04;
constexpr uint8_t kTi = 0x02, kRi = 0x01, kTf2 = 0x80, kExf2 = 0x40;
using interrupts_detail::candidateSource;
using interrupts_detail::holdOffAt;

// The vector clears TF0, TF1 and an edge-triggered IE0 or IE1; TI, RI, TF2,
// EXF2 and a level-triggered request stay for the handler.
void clearFlagOnVector(int source) {
  uint8_t& tcon = sfrByte(sfr::TCON);
  switch (source) {
    case kExternal0: if (tcon & kIt0) tcon &= static_cast<uint8_t>(~kIe0); break;
    case kTimer0: tcon &= static_cast<uint8_t>(~kTf0); break;
    case kExternal1: if (tcon & kIt1) tcon &= static_cast<uint8_t>(~kIe1); break;
    case kTimer1: tcon &= static_cast<uint8_t>(~kTf1); break;
    default: break;
  }
}

// SP is raised before the store: with SP at 07h the byte lands at 08h. The 8-bit SP wraps from FFh
// to 00h.
void pushByte(uint8_t value) {
  uint8_t& sp = sfrByte(sfr::SP);
  ++sp;
  chipIndirect(sp) = value;
}

}  // namespace

bool interruptRequested(int source) {
  const uint8_t tcon = sfrByte(sfr::TCON);
  switch (source) {
    case kExternal0: return tcon & kIe0;
    case kTimer0: return tcon & kTf0;
    case kExternal1: return tcon & kIe1;
    case kTimer1: return tcon & kTf1;
    case kSerialPort: return sfrByte(sfr::SCON) & (kTi | kRi);
    case kTimer2: return sfrByte(chip_sfr::T2CON) & (kTf2 | kExf2);
    default: return false;
  }
}

// Call this before raising the flag: once the flag is set, a later time is ignored unless the
// stored one is 0.
void noteInterruptRequest(int source, uint64_t ready) {
  // A flag already set keeps the time it was set at.
  if (!interruptRequested(source) || chip.requestReady[source] == 0 || ready < chip.requestReady[source])
    chip.requestReady[source] = ready;
}

void startInterrupts(uint64_t now) { followLevelRequests(now); }

void interruptControlWritten(uint64_t end) { holdOffAt(end); }

void interruptFlagsWritten(uint8_t address, uint8_t before, uint64_t end) {
  const uint8_t now = sfrByte(address);
  const uint8_t raised = static_cast<uint8_t>(now & ~before);
  // Set in the instruction's last cycle, polled in the one after.
  const uint64_t ready = end + 1;
  auto note = [&](int source, uint8_t mask) {
    if (raised & mask) chip.requestReady[source] = ready;
  };
  switch (address) {
    case sfr::TCON:
      note(kExternal0, kIe0);
      note(kTimer0, kTf0);
      note(kExternal1, kIe1);
      note(kTimer1, kTf1);
      break;
    case sfr::SCON:
      // TI and RI share one request, so TI rising while RI still stands keeps the earlier time.
      if ((raised & (kTi | kRi)) && !(before & (kTi | kRi))) chip.requestReady[kSerialPort] = ready;
      break;
    case chip_sfr::T2CON:
      if ((raised & (kTf2 | kExf2)) && !(before & (kTf2 | kExf2))) chip.requestReady[kTimer2] = ready;
      break;
    default:
      break;
  }
}

ChipStep serveInterrupts(uint16_t pc, uint64_t now) {
  ChipStep step{pc, 0};
  if (chip.holdOff) {
    // The hold includes holdOffAt itself: at 100, a call with now 100 takes nothing, and one with
    // 101 lifts the hold.
    if (now <= chip.holdOffAt) return step;
    chip.holdOff = false;
  }
  if (chip.powerDown) return step;
  // A high-priority request ready by the end of a low one's LCALL follows
  // it at once, before the low handler's first instruction.
  for (int entries = 0; entries < 2; ++entries) {
    const int source = candidateSource();
    // With now at 100, the first entry needs a ready time up to 100, the second up to 102.
    if (source < 0 || chip.requestReady[source] > now + step.cycles) break;
    const int level = (sfrByte(sfr::IP) >> source) & 1;
    // Low byte first, as LCALL does, so RETI pops the high byte first. On a second pass step.pc is
    // the first vector, so that handler starts when the second returns.
    pushByte(static_cast<uint8_t>(step.pc));
    pushByte(static_cast<uint8_t>(step.pc >> 8));
    step.pc = kInterruptVector[source];
    step.cycles += 2;
    chip.inProgress |= static_cast<uint8_t>(1 << level);
    chip.levelSource[level] = static_cast<uint8_t>(source);
    clearFlagOnVector(source);
    ++chip.interruptsTaken;
    chip.lastVector = static_cast<uint8_t>(kInterruptVector[source]);
    if (chip.idle) {
      chip.idle = false;
      sfrByte(sfr::PCON) &= static_cast<uint8_t>(~0x01);
    }
  }
  return step;
}

const char* interruptNameAt(uint16_t vector) {
  for (int source = 0; source < kInterruptSources; ++source)
    if (kInterruptVector[source] == vector) return kInterruptName[source];
  return "?";
}
