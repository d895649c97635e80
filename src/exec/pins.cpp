/*
 * Turns changes at the port pins into interrupt requests and counter edges. Scheduled changes due
 * by now go in order through setPinDrive, which compares the pins before and after and has
 * pinsChanged act on the difference. TCON's flags and the request times in the chip state carry
 * the result to the interrupt system.
 */
#include "exec/pins.h"

#include "exec/interrupts.h"
#include "exec/timers.h"

DriveSchedule driveSchedule;

void resetDriveSchedule() { driveSchedule.count = 0; }

namespace {

constexpr uint8_t kIt0 = 0x01, kIe0 = 0x02, kIt1 = 0x04, kIe1 = 0x08;
}

// A request is timed only when its flag goes from clear to set: a pin low from cycle 100 is ready
// at 102, and staying low does not postpone it.
void followLevelRequests(uint64_t at) {
  uint8_t& tcon = target.directSpace[sfr::TCON];
  auto follow = [&](uint8_t it, uint8_t ie, int bit, int source) {
    if (tcon & it) return;
    if (!pinLevel(3, bit)) {
      if (!(tcon & ie)) chip.requestReady[source] = at + 2;
      tcon |= ie;
    } else {
      tcon &= static_cast<uint8_t>(~ie);
    }
  };
  follow(kIt0, kIe0, 2, kExternal0);
  follow(kIt1, kIe1, 3, kExternal1);
}

void pinsChanged(int port, uint8_t before, uint8_t after, uint64_t at) {
  // Pins that went from 1 to 0: 0Ch before and 08h after give 04h, which is INT0's pin on port 3.
  const uint8_t fallen = static_cast<uint8_t>(before & ~after);
  if (port == 3) {
    uint8_t& tcon = target.directSpace[sfr::TCON];
    if ((fallen & 0x04) && (tcon & kIt0)) {
      if (!(tcon & kIe0)) chip.requestReady[kExternal0] = at + 2;
      tcon |= kIe0;
    }
    if ((fallen & 0x08) && (tcon & kIt1)) {
      if (!(tcon & kIe1)) chip.requestReady[kExternal1] = at + 2;
      tcon |= kIe1;
    }
    followLevelRequests(at);
    if (fallen & 0x30) countPinEdges(fallen, at);
  } else if (port == 1 && (fallen & 0x03)) {
    timer2PinsFell(fallen, at);
  }
}

void setPinDrive(int port, uint8_t mask, uint8_t level, uint64_t at) {
  port &= 3;
  // The timers must count up to this cycle under the old pin levels before the drive changes.
  syncTimers(at);
  const uint8_t before = portPins(port);
  uint8_t& drive = chip.pinDrive[port];
  drive = static_cast<uint8_t>((drive & ~mask) | (level & mask));
  if (chipModelActive()) pinsChanged(port, before, portPins(port), at);
}

void applyDriveChanges(uint64_t now) {
  while (chip.nextDrive < driveSchedule.count && driveSchedule.changes[chip.nextDrive].cycle <= now) {
    const DriveChange& change = driveSchedule.changes[chip.nextDrive++];
    // A change scheduled before the timers' last look takes effect then.
    const uint64_t at = change.cycle > chip.timersSyncedTo ? change.cycle : chip.timersSyncedTo;
    setPinDrive(change.port, change.mask, change.level, at);
  }
}
