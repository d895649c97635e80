// The chip models and the one place where the peripherals meet the run
// loops: entering and leaving a run, the SFR accesses, the event service.
#include "exec/chip.h"

#include <cstring>

#include "console/state.h"
#include "exec/interrupts.h"
#include "exec/pins.h"
#include "exec/serial_port.h"
#include "exec/simulator.h"
#include "exec/timers.h"

ChipState chip;
uint8_t chipLostByte;
uint64_t chipNextEvent = kNoChipEvent;

namespace {

// Scratch of one instruction's access, between the calls before and after
// it: not chip state.
struct AccessScratch {
  uint8_t byteBeforeWrite;  // of the SFR an instruction is about to write
  uint8_t pinsBeforeWrite;  // of the port it is about to write
  uint8_t latchDuringRead;  // of the port an instruction reads as pins
};
AccessScratch scratch;

// The bounded stretch of time one halted step lets run when no event is in
// sight, so that a run in power-down still looks at the keyboard.
constexpr uint32_t kHaltedStepCycles = 4096;
// Events served in one halted step before the run loop gets control back.
constexpr int kHaltedStepEvents = 4096;

// Whether a baud clock may have changed since the serial port last worked
// out when its transfers end (see nextSerialEvent): an SFR write, a pin's
// change or a new run may change one; a service alone does not.
bool clocksChanged = true;

// When the next event falls due: the earliest of the peripherals' own.
void schedule(uint64_t now) {
  if (!chipModelActive()) {
    chipNextEvent = kNoChipEvent;
    return;
  }
  uint64_t next = nextTimerEvent(now);
  const uint64_t serial = nextSerialEvent(now, clocksChanged);
  clocksChanged = false;
  if (serial < next) next = serial;
  const uint64_t interrupt = nextInterruptCheck(now);
  if (interrupt < next) next = interrupt;
  const uint64_t drive = nextDriveChange();
  if (drive < next) next = drive < now ? now : drive;
  chipNextEvent = next;
}

// What the last run left: a run that begins where it ended, with nothing
// changed in between (single steps in a row), needs no bringing in.
constexpr uint8_t kBroughtInSfrs[] = {sfr::P1,  sfr::P3,  sfr::PCON, sfr::TCON, sfr::TMOD, sfr::TL0,
                                      sfr::TL1, sfr::TH0, sfr::TH1,  sfr::SCON, sfr::SBUF, sfr::IE,
                                      sfr::IP,  chip_sfr::T2CON, chip_sfr::RCAP2L, chip_sfr::RCAP2H,
                                      chip_sfr::TL2, chip_sfr::TH2};
struct LeftOff {
  bool valid;
  uint64_t at;
  uint8_t sfrs[sizeof kBroughtInSfrs];
  uint8_t drive[4];
  size_t driveChanges;
  size_t nextDrive;
  uint64_t nextEvent;  // chipNextEvent, which a restored snapshot sets aside
};
LeftOff leftOff;

void applyDueDriveChanges(uint64_t now) {
  if (nextDriveChange() > now) return;
  applyDriveChanges(now);
  clocksChanged = true;
}

bool unchangedSinceLeft(uint64_t now) {
  if (!leftOff.valid || now != leftOff.at || driveSchedule.count != leftOff.driveChanges ||
      chip.nextDrive != leftOff.nextDrive || chipNextEvent != leftOff.nextEvent)
    return false;
  for (size_t i = 0; i < sizeof kBroughtInSfrs; ++i)
    if (target.directSpace[kBroughtInSfrs[i]] != leftOff.sfrs[i]) return false;
  for (int port = 0; port < 4; ++port)
    if (chip.pinDrive[port] != leftOff.drive[port]) return false;
  return true;
}


}  // namespace

void resetChipState() {
  chip = ChipState{};
  chip.model = ChipModel::kCore;
  resetChip();
  resetDriveSchedule();
}

bool selectChipModel(std::string_view name) {
  ChipModel model;
  auto is = [&](const char* word) {
    if (name.size() != std::strlen(word)) return false;
    for (size_t i = 0; i < name.size(); ++i)
      if ((name[i] & ~0x20) != (word[i] & ~0x20) && name[i] != word[i]) return false;
    return true;
  };
  if (is("CORE")) {
    model = ChipModel::kCore;
  } else if (is("8051")) {
    model = ChipModel::k8051;
  } else if (is("8052")) {
    model = ChipModel::k8052;
  } else {
    return false;
  }
  if (model != chip.model) {
    chip.model = model;
    resetChip();
  }
  return true;
}

const char* chipModelName() {
  switch (chip.model) {
    case ChipModel::k8051: return "8051";
    case ChipModel::k8052: return "8052";
    default: return "CORE";
  }
}

void resetChip() {
  leftOff.valid = false;
  const ChipModel model = chip.model;
  uint8_t upperRam[sizeof chip.upperRam];
  std::memcpy(upperRam, chip.upperRam, sizeof upperRam);
  chip = ChipState{};
  chip.model = model;
  std::memcpy(chip.upperRam, upperRam, sizeof upperRam);
  for (uint8_t& drive : chip.pinDrive) drive = 0xFF;
  chipNextEvent = kNoChipEvent;
}


void chipEnterRun(uint64_t now) {
  clocksChanged = true;
  if (unchangedSinceLeft(now)) return;
  startTimers(now);
  // Scheduled changes the time has passed (set at the prompt) count now.
  applyDriveChanges(now);
  startSerialPort(now);
  startInterrupts(now);
  schedule(now);
}

void chipLeaveRun(uint64_t now) {
  syncTimers(now);
  leftOff.valid = true;
  leftOff.at = now;
  for (size_t i = 0; i < sizeof kBroughtInSfrs; ++i) leftOff.sfrs[i] = target.directSpace[kBroughtInSfrs[i]];
  for (int port = 0; port < 4; ++port) leftOff.drive[port] = chip.pinDrive[port];
  leftOff.driveChanges = driveSchedule.count;
  leftOff.nextDrive = chip.nextDrive;
  leftOff.nextEvent = chipNextEvent;
}

void chipBringTimerBytesUpTo(uint64_t now) { syncTimers(now); }

void chipBeforeAccess(uint8_t address, uint64_t now, bool writes) {
  scratch.byteBeforeWrite = target.directSpace[address];
  if ((address & 0x0F) == 0 && address < 0xC0) scratch.pinsBeforeWrite = portPins((address >> 4) & 3);
  // Every access sees the peripherals as they stand when the instruction
  // ends. Before the next event only the timers' counts move (the flags
  // change at events): a loop that polls TI or TF reads them as they are.
  if (!writes && now < chipNextEvent && !chip_detail::timerCount(address)) return;
  applyDueDriveChanges(now);
  syncTimers(now);
  syncSerialPort(now);
}

void chipAfterWrite(uint8_t address, uint64_t end) {
  const uint8_t value = target.directSpace[address];
  switch (address) {
    case sfr::IE:
    case sfr::IP:
      interruptControlWritten(end);
      break;
    case sfr::PCON:
      if (value & 0x02) {
        chip.powerDown = true;
      } else if (value & 0x01) {
        chip.idle = true;
      }
      break;
    case sfr::P1:
    case sfr::P3: {
      const int port = (address >> 4) & 3;
      // The latch changes in the instruction's last cycle.
      pinsChanged(port, scratch.pinsBeforeWrite, portPins(port), end - 1);
    } break;
    case sfr::TCON:
      followLevelRequests(end - 1);
      break;
    case sfr::SBUF:
    case sfr::SCON:
      serialSfrWritten(address, end);
      break;
    default:
      break;
  }
  timerSfrWritten(address, end);
  interruptFlagsWritten(address, scratch.byteBeforeWrite, end);
  clocksChanged = true;
  schedule(end);
}

bool chipPortPinsRead(uint8_t address) {
  const int port = (address >> 4) & 3;
  scratch.latchDuringRead = target.directSpace[address];
  target.directSpace[address] = portPins(port);
  return true;
}

void chipPortReadDone(uint8_t address) { target.directSpace[address] = scratch.latchDuringRead; }

void chipReturnFromInterrupt(uint64_t end) { returnFromInterrupt(end); }

ChipStep chipService(uint16_t pc, uint64_t now) {
  applyDueDriveChanges(now);
  syncTimers(now);
  syncSerialPort(now);
  const ChipStep step = serveInterrupts(pc, now);
  schedule(now + step.cycles);
  return step;
}

namespace simulator_detail {

// Time runs from event to event until an interrupt wakes the CPU, the step's
// events are used up or no event is in sight (then a bounded stretch).
ChipStep chipHaltedStep(uint16_t pc, uint64_t now) {
  uint64_t at = now;
  for (int events = 0; events < kHaltedStepEvents; ++events) {
    schedule(at);
    if (chipNextEvent == kNoChipEvent || chip.powerDown) {
      at += kHaltedStepCycles;
      break;
    }
    if (chipNextEvent > at) {
      if (chipNextEvent - now > kHaltedStepCycles * 256u) {
        at += kHaltedStepCycles;
        break;
      }
      at = chipNextEvent;
    }
    const ChipStep step = chipService(pc, at);
    if (step.pc != pc || !chipHalted()) return {step.pc, static_cast<uint32_t>(at - now + step.cycles)};
  }
  syncTimers(at);
  schedule(at);
  return {pc, static_cast<uint32_t>(at - now)};
}

}  // namespace simulator_detail
