// The chip models: which 8051 family member the simulator stands for, and
// the peripherals around the core (timers, serial port, interrupts, idle and
// power-down, the 8052's upper RAM).
//
// THE INTERFACE the run loops follow
// ----------------------------------
// Models: CORE (the default: no peripherals, indirect 80h-FFh reach the SFR
// bytes, RETI acts as RET), 8051 and 8052. While the model is CORE none of
// what follows is called and chipNextEvent stays UINT64_MAX; the CORE bodies
// and loops are the plain ones.
//
// In the 8051 and 8052 models a run loop:
//  1. calls chipEnterRun(now) before its first instruction and
//     chipLeaveRun(now) after its last (now: target.machineCycles plus the
//     cycles the loop has summed). Between runs the SFR bytes in
//     target.directSpace are the whole truth (commands may change them);
//     during a run the timer counts live in ChipState and reach the bytes
//     when the program reads them or the run ends. chipEnterRun also wakes
//     nothing: a CPU in idle stays there (chipHalted()).
//  2. runs each instruction with the chip bodies, which
//     - reach internal RAM through chipIndirect() for @Ri and the stack;
//     - for a direct or bit operand whose byte kPeripheralSfr marks, call
//       chipBeforeAccess(address, end, writes) before the instruction
//       touches it (writes: the instruction writes the byte)
//       and, when the instruction writes it, chipAfterWrite(address, end)
//       after (end: the cycle the instruction ends at). The instruction
//       reads and writes the peripherals as of its end: its own cycles
//       count under the state it found, and a flag it sets counts as set
//       in its last cycle;
//     - for an instruction that only reads a port, call chipPortRead
//       first and, when it was true, chipPortReadDone after;
//     - end RETI with chipReturnFromInterrupt(end).
//  3. after each instruction compares now (its end) with chipNextEvent and,
//     when it is reached, calls chipService(pc, now): timers, the serial
//     port and the interrupt requests are brought up to now and an interrupt
//     may be entered (a 2-cycle LCALL at this boundary). The returned step
//     is the PC to go on with and the cycles the service took; the loop adds
//     them to its sum before its breakpoint and trace tests, so a breakpoint
//     on a vector stops there. When chipHalted() is true afterwards (idle,
//     power-down) the loop runs no instruction: it calls chipService again
//     (which lets time run to the next event, in bounded steps) until the
//     CPU wakes or the loop ends for its ESC poll.
// The peripheral state is one plain struct (ChipState) that can be copied
// whole for snapshots.
#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "target/target.h"

enum class ChipModel : uint8_t { kCore, k8051, k8052 };

namespace chip_sfr {
constexpr uint8_t T2CON = 0xC8, RCAP2L = 0xCA, RCAP2H = 0xCB, TL2 = 0xCC, TH2 = 0xCD;
}

struct TimerCount {
  uint64_t baseCycle;  // the cycle the bytes in directSpace were true at
};

struct ChipState {
  ChipModel model;
  uint8_t upperRam[128];  // 8052: 80h-FFh by indirect address and the stack
  // Interrupts: bit 0 a low-priority handler in progress, bit 1 a high one.
  uint8_t inProgress;
  // No interrupt at the boundary at cycle holdOffAt: the instruction that
  // ended there was RETI or wrote IE or IP, and one more instruction runs
  // first.
  bool holdOff;
  uint64_t holdOffAt;
  bool idle;       // PCON.0: the CPU stops, the peripherals run
  bool powerDown;  // PCON.1: everything stops until a reset
  // The cycle from which each request (polling order, see interrupts.h) may
  // be taken: its flag was set in the machine cycle two before and polled
  // in the one after. 0: since ever.
  uint64_t requestReady[6];
  // Timers: the cycle up to which the counts in directSpace are brought.
  uint64_t timersSyncedTo;
  // Overflows counted since start: the serial port's baud clocks.
  uint64_t timer1Overflows;
  uint64_t timer2Overflows;
  // The serial port.
  uint8_t receiveBuffer;  // what a read of SBUF gives
  // A frame ends when its baud clock reaches a count: machine cycles (mode
  // 0), states (mode 2), or timer 1's or timer 2's overflows since start
  // (modes 1 and 3), so that a baud timer stopped or changed in the middle
  // of a frame stretches it as on the chip.
  bool transmitting;
  uint8_t transmitByte;
  uint8_t transmitNinth;
  uint8_t transmitClock;   // SerialClock
  uint64_t transmitCount;  // the clock's count at which TI is set
  uint64_t transmitDone;   // the cycle that count comes, as last worked out
  bool receiving;
  uint8_t receiveClock;
  uint64_t receiveCount;
  uint64_t receiveDone;
  // Counted for the status of STEP and the overview.
  uint32_t interruptsTaken;
  uint8_t lastVector;
  // Outside drive of every port pin in demo mode (1: not driven low).
  uint8_t pinDrive[4];
  size_t nextDrive;  // the first change of the drive schedule still to come
  // The source whose handler runs at each level (low, high), for the
  // overview.
  uint8_t levelSource[2];
};

extern ChipState chip;
// 8051: where an indirect access above 7Fh goes (set to 00h before each).
// Not chip state: nothing reads what was written there.
extern uint8_t chipLostByte;

// The next cycle at which the run loops must call chipService; UINT64_MAX
// when nothing is scheduled (always so in the CORE model).
extern uint64_t chipNextEvent;
constexpr uint64_t kNoChipEvent = std::numeric_limits<uint64_t>::max();

inline bool chipModelActive() { return chip.model != ChipModel::kCore; }
inline bool chipHalted() { return chip.idle || chip.powerDown; }

// The SFR bytes whose reads or writes a peripheral cares about: timers,
// serial port, interrupts, PCON, the ports (pins) and timer 2.
namespace chip_detail {
constexpr bool peripheralSfr(unsigned address) {
  switch (address) {
    case sfr::P0: case sfr::PCON: case sfr::TCON: case sfr::TMOD: case sfr::TL0: case sfr::TL1:
    case sfr::TH0: case sfr::TH1: case sfr::P1: case sfr::SCON: case sfr::SBUF: case sfr::P2:
    case sfr::IE: case sfr::P3: case sfr::IP: case chip_sfr::T2CON: case chip_sfr::RCAP2L:
    case chip_sfr::RCAP2H: case chip_sfr::TL2: case chip_sfr::TH2:
      return true;
    default:
      return false;
  }
}
}  // namespace chip_detail

namespace chip_detail {
constexpr bool timerCount(unsigned address) {
  switch (address) {
    case sfr::TL0: case sfr::TH0: case sfr::TL1: case sfr::TH1: case chip_sfr::TL2: case chip_sfr::TH2:
    case chip_sfr::RCAP2L: case chip_sfr::RCAP2H:
      return true;
    default:
      return false;
  }
}
// Per byte: 1 a peripheral SFR, 2 also a timer's count.
struct SfrKinds {
  uint8_t kind[256];
};
constexpr SfrKinds buildSfrKinds() {
  SfrKinds kinds{};
  for (unsigned a = 0; a < 256; ++a)
    kinds.kind[a] = static_cast<uint8_t>(peripheralSfr(a) ? (timerCount(a) ? 2 : 1) : 0);
  return kinds;
}
inline constexpr SfrKinds kSfrKinds = buildSfrKinds();
}  // namespace chip_detail

inline constexpr bool kPeripheralSfr(unsigned address) { return chip_detail::kSfrKinds.kind[address & 0xFF] != 0; }

// The byte an indirect address (or the stack pointer) reaches.
inline uint8_t& chipIndirect(uint8_t address) {
  if (address < 0x80) return target.directSpace[address];
  if (chip.model == ChipModel::k8052) return chip.upperRam[address & 0x7F];
  if (chip.model == ChipModel::kCore) return target.directSpace[address];
  chipLostByte = 0;
  return chipLostByte;
}

void chipEnterRun(uint64_t now);
void chipLeaveRun(uint64_t now);
// During a run: the timer counts brought from the chip state to their
// bytes, as a program's read of them does.
void chipBringTimerBytesUpTo(uint64_t now);
void chipBeforeAccess(uint8_t address, uint64_t now, bool writes);
// A read that needs no bringing up costs a test: before the next event only
// the timers' counts move (the flags change at events).
inline bool chipReadNeedsBringingUp(uint8_t address, uint64_t now) {
  return now >= chipNextEvent || chip_detail::kSfrKinds.kind[address] == 2;
}
inline void chipBeforeRead(uint8_t address, uint64_t now) {
  if (chipReadNeedsBringingUp(address, now)) [[unlikely]] chipBeforeAccess(address, now, false);
}
void chipAfterWrite(uint8_t address, uint64_t end);
void chipReturnFromInterrupt(uint64_t end);
// An instruction that reads a port (not a read-modify-write) reads its pins:
// true when they differ from the latch, which then stands in the SFR byte
// until chipPortReadDone puts the latch back.
bool chipPortPinsRead(uint8_t address);
inline bool chipPortDriven(uint8_t address) {
  return (address & 0x0F) == 0 && address < 0xC0 && chip.pinDrive[(address >> 4) & 3] != 0xFF;
}
inline bool chipPortRead(uint8_t address) { return chipPortDriven(address) && chipPortPinsRead(address); }
// Whether a run must call the hooks for an instruction that only reads the
// peripheral SFR at address, ending at end.
inline bool chipReadNeedsHook(uint8_t address, uint64_t end) {
  return chipReadNeedsBringingUp(address, end) || chipPortDriven(address);
}
void chipPortReadDone(uint8_t address);

struct ChipStep {
  uint16_t pc;
  uint32_t cycles;
};
ChipStep chipService(uint16_t pc, uint64_t now);

// "CORE", "8051" or "8052" (case as typed is ignored); false and nothing
// changed for any other name. A change of model ends interrupts in
// progress, idle, power-down and transfers under way; memory, the SFR
// bytes, breakpoints, symbols and macros stay.
bool selectChipModel(std::string_view name);
const char* chipModelName();

// The chip's reset of what lives outside the SFR bytes: no interrupt in
// progress, no hold-off, awake, no transfer, nothing pending, every pin
// undriven. The model stays. The caller resets the SFR bytes.
void resetChip();
// The core model, its state at start (resetDefaults).
void resetChipState();
