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
// count in mode 2, so that back-to-back frames keep the chip's spacing. The
// baud source is taken as it stands at the write: a timer reprogrammed in
// the middle of a frame does not stretch that frame.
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

// The cycle of the rollover-th rollover of the divide-by-16 counter after
// the cycle the timers are brought up to, for the transmitter (transmit) or
// the receiver; 0 when its clock stands still.
uint64_t rolloverCycle(unsigned rollovers, bool transmit) {
  const uint64_t now = chip.timersSyncedTo;
  const unsigned mode = serialMode();
  const bool smod = reg(sfr::PCON) & kSmod;
  if (mode == 2) {
    // The state clock, halved unless SMOD, feeds the counter.
    const uint64_t every = smod ? 16 : 32;
    const uint64_t state = now * kStatesPerCycle;
    const uint64_t target = (state / every + rollovers) * every;
    return target / kStatesPerCycle;
  }
  const uint8_t t2con = reg(chip_sfr::T2CON);
  const bool fromTimer2 = chip.model == ChipModel::k8052 && (t2con & (transmit ? kTclk : kRclk));
  if (fromTimer2) {
    const uint64_t period = timer2OverflowPeriodStates();
    if (period == 0) return 0;
    // Overflow m after now (m >= 1) comes at this state.
    const uint64_t firstState = now * kStatesPerCycle + timer2StatesToOverflow();
    const uint64_t done = chip.timer2Overflows;
    const uint64_t wanted = (done / 16 + rollovers) * 16;
    const uint64_t state = firstState + (wanted - done - 1) * period;
    return state / kStatesPerCycle;
  }
  uint64_t period = timer1OverflowPeriod();
  if (period == 0) {
    if (!timerRuns(1)) return 0;
    // Modes 0 and 1 of timer 1 run through their whole range between
    // overflows once they have wrapped.
    period = (reg(sfr::TMOD) & 0x30) == 0x00 ? 0x2000 : 0x10000;
  }
  const uint64_t every = smod ? 16 : 32;
  const uint64_t done = chip.timer1Overflows;
  const uint64_t wanted = (done / every + rollovers) * every;
  // The overflow that makes the count wanted comes in this cycle.
  return now + timer1CountsToOverflow() + (wanted - done - 1) * period - 1;
}

// The cycle in which TI is set for a byte written in cycle written.
uint64_t transmitFlagCycle(uint64_t written) {
  switch (serialMode()) {
    case 0: return written + 9;
    case 1: return rolloverCycle(10, true);
    default: return rolloverCycle(11, true);
  }
}

// The cycle in which RI is set for a frame whose start bit the receiver
// sees now: at the rollover that samples the stop bit (the 8th bit in
// mode 0).
uint64_t receiveFlagCycle(uint64_t now) {
  switch (serialMode()) {
    case 0: return now + 8;
    case 1: return rolloverCycle(10, false);
    default: return rolloverCycle(11, false);
  }
}

// For a waveform of TXD or RXD: the frame of a byte in modes 1 to 3, bit i
// beginning at rollover first + i (the start bit at firstCycle when given),
// the stop bit last. Mode 0 shifts on RXD with TXD as its clock, half a
// machine cycle at a time, finer than the waveform's time unit: no frame.
void noteFrame(bool transmit, uint8_t byte, bool ninth, unsigned first, uint64_t firstCycle) {
  const unsigned mode = serialMode();
  if (mode == 0) return;
  LineFrame frame{transmit, static_cast<uint8_t>(mode == 1 ? 10 : 11), 0, {}};
  frame.levels = static_cast<uint16_t>(byte << 1);
  if (mode != 1 && ninth) frame.levels |= 1u << 9;
  frame.levels |= 1u << (frame.bits - 1);
  for (unsigned bit = 0; bit < frame.bits; ++bit) {
    frame.at[bit] = (bit == 0 && firstCycle != 0) ? firstCycle : rolloverCycle(first + bit, transmit);
    if (frame.at[bit] == 0) return;  // the baud clock stands still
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
  const uint64_t done = receiveFlagCycle(now);
  if (done == 0) return;
  chip.receiving = true;
  chip.receiveDone = done;
  // The start bit comes in now; the bits after it at the rollovers, so
  // that RI's rollover falls in the stop bit.
  uint8_t byte = 0;
  if (waveform.watchesLines && serialHost.peekInput && serialHost.peekInput(byte)) noteFrame(false, byte, true, 0, now);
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
    const uint64_t done = transmitFlagCycle(end - 1);
    chip.transmitting = true;
    // With its baud clock standing still the frame never ends.
    chip.transmitDone = done != 0 ? done : kNoChipEvent - 1;
    // The start bit begins at the first rollover after the write, the stop
    // bit at the one that sets TI.
    if (waveform.watchesLines) noteFrame(true, chip.transmitByte, chip.transmitNinth, 1, 0);
    return;
  }
  startReceiving(end);
}

void syncSerialPort(uint64_t now) {
  // A flag set in cycle c is seen from c + 1 on.
  if (chip.transmitting && chip.transmitDone < now) {
    chip.transmitting = false;
    raiseSerialFlag(kTi, chip.transmitDone);
    if (serialHost.transmitted) serialHost.transmitted(chip.transmitByte);
  }
  if (chip.receiving && chip.receiveDone < now) finishReceiving();
  startReceiving(now);
}

uint64_t nextSerialEvent(uint64_t now) {
  uint64_t next = kNoChipEvent;
  if (chip.transmitting) next = chip.transmitDone + 1;
  if (chip.receiving && chip.receiveDone + 1 < next) next = chip.receiveDone + 1;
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
