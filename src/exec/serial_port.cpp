// Frame timing follows the chip: a transmission is paced by the
// divide-by-16 counter of the baud clock, and TI is set at the 10th (mode 1)
// or 11th (modes 2 and 3) rollover after the write to SBUF; in mode 0 it is
// set in the 9th machine cycle after the write, at the end of the eighth
// bit. Reception starts when a byte waits and the receiver is enabled; RI
// is set at the rollover that samples the stop bit (the 8th bit in mode 0)
// when RI is clear and SM2 lets the frame through; otherwise the frame is
// lost, as on the chip.
//
// The phase of the divide-by-16 counters comes from the overflows counted
// since start (timer 1 halved unless SMOD, timer 2) and from the state
// count in mode 2, so that back-to-back frames keep the chip's spacing. A
// frame is counted in its clock's ticks: a baud timer stopped in the middle
// of a frame holds it, one started again goes on with it.
#include "exec/serial_port.h"

#include "exec/chip.h"
#include "exec/interrupts.h"
#include "exec/timers.h"
#include "exec/waveform.h"

SerialHost serialHost{};

namespace {

uint8_t& reg(uint8_t address) { return target.directSpace[address]; }

constexpr uint8_t kTi = 0x02, kRi = 0x01, kRb8 = 0x04, kTb8 = 0x08, kRen = 0x10, kSm2 = 0x20;
constexpr uint8_t kSmod = 0x80, kRclk = 0x20, kTclk = 0x10;
constexpr unsigned kStatesPerCycle = 6;
constexpr uint64_t kInputPollCycles = 1000;

unsigned serialMode() { return reg(sfr::SCON) >> 6; }

// The clocks a frame is counted in.
enum SerialClock : uint8_t { kCycles, kStates, kTimer1, kTimer2 };

SerialClock clockOf(bool transmit) {
  switch (serialMode()) {
    case 0: return kCycles;
    case 2: return kStates;
    default: break;
  }
  const uint8_t t2con = reg(chip_sfr::T2CON);
  if (chip.model == ChipModel::k8052 && (t2con & (transmit ? kTclk : kRclk))) return kTimer2;
  return kTimer1;
}

// The count of the frame's clock at which the rollover-th rollover of the
// divide-by-16 counter after the timers' cycle comes.
uint64_t rolloverCount(SerialClock clock, unsigned rollovers) {
  const bool smod = reg(sfr::PCON) & kSmod;
  const uint64_t now = chip.timersSyncedTo;
  switch (clock) {
    case kCycles:
      return now + rollovers;  // mode 0: a bit a cycle
    case kStates: {
      // The state clock, halved unless SMOD, feeds the counter.
      const uint64_t every = smod ? 16 : 32;
      return (now * kStatesPerCycle / every + rollovers) * every;
    }
    case kTimer2:
      return (chip.timer2Overflows / 16 + rollovers) * 16;
    default: {
      const uint64_t every = smod ? 16 : 32;
      return (chip.timer1Overflows / every + rollovers) * every;
    }
  }
}

// The cycle in which the clock reaches count, as the baud source stands at
// the timers' cycle; kNoChipEvent when it stands still.
uint64_t cycleOfCount(SerialClock clock, uint64_t count) {
  const uint64_t now = chip.timersSyncedTo;
  switch (clock) {
    case kCycles:
      return count;
    case kStates:
      return count / kStatesPerCycle;
    case kTimer2: {
      const uint64_t period = timer2OverflowPeriodStates();
      if (period == 0) return kNoChipEvent;
      const uint64_t done = chip.timer2Overflows;
      if (count <= done) return now;
      const uint64_t state = now * kStatesPerCycle + timer2StatesToOverflow() + (count - done - 1) * period;
      return state / kStatesPerCycle;
    }
    default: {
      const uint64_t done = chip.timer1Overflows;
      if (count <= done) return timerRuns(1) ? now : kNoChipEvent;
      // The overflow that makes the count comes in this cycle.
      return timer1OverflowCycle(count - done);
    }
  }
}

// Whether the clock has reached count by the timers' cycle.
bool countReached(SerialClock clock, uint64_t count) {
  const uint64_t now = chip.timersSyncedTo;
  switch (clock) {
    case kCycles: return count < now;
    case kStates: return count / kStatesPerCycle < now;
    case kTimer2: return chip.timer2Overflows >= count;
    default: return chip.timer1Overflows >= count;
  }
}

// For a waveform of TXD or RXD: the frame of a byte in modes 1 to 3, bit i
// beginning at rollover first + i (the start bit at firstCycle when given),
// the stop bit last, as the baud clock stands now. Mode 0 shifts on RXD
// with TXD as its clock, half a machine cycle at a time, finer than the
// waveform's time unit: no frame.
void noteFrame(bool transmit, uint8_t byte, bool ninth, unsigned first, uint64_t firstCycle) {
  const unsigned mode = serialMode();
  if (mode == 0) return;
  const SerialClock clock = clockOf(transmit);
  LineFrame frame{transmit, static_cast<uint8_t>(mode == 1 ? 10 : 11), 0, {}};
  frame.levels = static_cast<uint16_t>(byte << 1);
  if (mode != 1 && ninth) frame.levels |= 1u << 9;
  frame.levels |= 1u << (frame.bits - 1);
  for (unsigned bit = 0; bit < frame.bits; ++bit) {
    frame.at[bit] = (bit == 0 && firstCycle != 0) ? firstCycle : cycleOfCount(clock, rolloverCount(clock, first + bit));
    if (frame.at[bit] == kNoChipEvent) return;  // the baud clock stands still
  }
  noteLineFrame(frame);
}

void raiseSerialFlag(uint8_t mask, uint64_t flaggedCycle) {
  if (!(reg(sfr::SCON) & (kTi | kRi))) chip.requestReady[kSerialPort] = flaggedCycle + 2;
  reg(sfr::SCON) |= mask;
}

bool receiverEnabled() {
  const uint8_t scon = reg(sfr::SCON);
  // Mode 0 receives while REN is set and RI clear.
  if (!(scon & kRen)) return false;
  return serialMode() != 0 || !(scon & kRi);
}

void startReceiving(uint64_t now) {
  if (chip.receiving || !receiverEnabled() || !serialHost.inputWaiting || !serialHost.inputWaiting()) return;
  // RI at the rollover that samples the stop bit (the 8th bit in mode 0).
  const SerialClock clock = clockOf(false);
  chip.receiving = true;
  chip.receiveClock = clock;
  chip.receiveCount = rolloverCount(clock, serialMode() == 0 ? 8 : serialMode() == 1 ? 10 : 11);
  chip.receiveDone = cycleOfCount(clock, chip.receiveCount);
  // The start bit comes in now; the bits after it at the rollovers, so
  // that RI's rollover falls in the stop bit.
  uint8_t byte = 0;
  if (waveform.watchesLines && serialHost.peekInput && serialHost.peekInput(byte))
    noteFrame(false, byte, true, 0, now);
}

void finishReceiving() {
  chip.receiving = false;
  uint8_t byte = 0;
  if (!serialHost.nextInput || !serialHost.nextInput(byte)) return;
  uint8_t& scon = reg(sfr::SCON);
  const unsigned mode = serialMode();
  // Host bytes carry a 9th bit (and a stop bit) of 1.
  const bool ninth = true;
  const bool accepted = !(scon & kRi) && (mode == 0 || !(scon & kSm2) || ninth);
  if (!accepted) return;  // the frame is lost
  chip.receiveBuffer = byte;
  reg(sfr::SBUF) = byte;
  if (mode != 0) scon = static_cast<uint8_t>(ninth ? scon | kRb8 : scon & ~kRb8);
  raiseSerialFlag(kRi, chip.receiveDone);
}

}  // namespace

void startSerialPort(uint64_t now) {
  // Commands may have written SBUF at the prompt: that is what a read gives.
  chip.receiveBuffer = reg(sfr::SBUF);
  startReceiving(now);
}

void serialSfrWritten(uint8_t address, uint64_t end) {
  if (address == sfr::SBUF) {
    // The write goes to the transmit register; reads keep giving the
    // receive buffer.
    chip.transmitByte = reg(sfr::SBUF);
    chip.transmitNinth = (reg(sfr::SCON) & kTb8) ? 1 : 0;
    reg(sfr::SBUF) = chip.receiveBuffer;
    const SerialClock clock = clockOf(true);
    chip.transmitting = true;
    chip.transmitClock = clock;
    // Mode 0: written in the last cycle, TI in the 9th cycle after it.
    chip.transmitCount = clock == kCycles ? end - 1 + 9 : rolloverCount(clock, serialMode() == 1 ? 10 : 11);
    chip.transmitDone = cycleOfCount(clock, chip.transmitCount);
    // The start bit begins at the first rollover after the write, the stop
    // bit at the one that sets TI.
    if (waveform.watchesLines) noteFrame(true, chip.transmitByte, chip.transmitNinth, 1, 0);
    return;
  }
  startReceiving(end);
}

void syncSerialPort(uint64_t now) {
  // The counts stand at the timers' cycle, which the caller brought to now.
  // A flag set in cycle c is seen from c + 1 on.
  if (chip.transmitting) {
    const auto clock = static_cast<SerialClock>(chip.transmitClock);
    if (countReached(clock, chip.transmitCount) || (clock <= kStates && chip.transmitDone < now)) {
      chip.transmitting = false;
      raiseSerialFlag(kTi, chip.transmitDone);
      if (serialHost.transmitted) serialHost.transmitted(chip.transmitByte);
    }
  }
  if (chip.receiving) {
    const auto clock = static_cast<SerialClock>(chip.receiveClock);
    if (countReached(clock, chip.receiveCount) || (clock <= kStates && chip.receiveDone < now)) finishReceiving();
  }
  startReceiving(now);
}

uint64_t nextSerialEvent(uint64_t now, bool clocksChanged) {
  uint64_t next = kNoChipEvent;
  // Worked out afresh when the baud timer may have changed since the
  // write; a timer that only counts on brings its count to the same cycle.
  if (chip.transmitting) {
    if (clocksChanged)
      chip.transmitDone = cycleOfCount(static_cast<SerialClock>(chip.transmitClock), chip.transmitCount);
    if (chip.transmitDone != kNoChipEvent) next = chip.transmitDone + 1;
  }
  if (chip.receiving) {
    if (clocksChanged)
      chip.receiveDone = cycleOfCount(static_cast<SerialClock>(chip.receiveClock), chip.receiveCount);
    if (chip.receiveDone != kNoChipEvent && chip.receiveDone + 1 < next) next = chip.receiveDone + 1;
  }
  // An enabled receiver with nothing to take looks again now and then: the
  // host's input may arrive during the run.
  if (!chip.receiving && receiverEnabled() && serialHost.inputWaiting && now + kInputPollCycles < next)
    next = now + kInputPollCycles;
  if (next != kNoChipEvent && next < now) next = now;
  return next;
}

double serialBitCycles() {
  const bool smod = reg(sfr::PCON) & kSmod;
  switch (serialMode()) {
    case 0: return 1.0;
    case 2: return smod ? 16.0 / kStatesPerCycle : 32.0 / kStatesPerCycle;
    default: break;
  }
  if (chip.model == ChipModel::k8052 && (reg(chip_sfr::T2CON) & kTclk)) {
    const uint64_t period = timer2OverflowPeriodStates();
    return period == 0 ? 0.0 : 16.0 * static_cast<double>(period) / kStatesPerCycle;
  }
  const uint64_t period = timer1OverflowPeriod();
  if (period == 0) return 0.0;
  return static_cast<double>(period) * (smod ? 16 : 32);
}
