// The port pins the peripherals listen to, in demo mode: a pin reads its
// latch AND the outside drive (quasi-bidirectional ports: a latch of 1 is a
// weak pull-up that the outside may pull low). Pure.
#pragma once
#include <cstdint>

#include "exec/chip.h"

inline uint8_t portPins(int port) {
  return static_cast<uint8_t>(target.directSpace[0x80 + 0x10 * (port & 3)] & chip.pinDrive[port & 3]);
}
inline bool pinLevel(int port, int bit) { return (portPins(port) >> bit) & 1; }

// The pins of a port went from before to after in machine cycle at: the
// external interrupts, the counter inputs and T2EX react.
void pinsChanged(int port, uint8_t before, uint8_t after, uint64_t at);
// IT0/IT1 in level mode: IE0/IE1 follow their pins. Called after TCON
// writes and pin changes.
void followLevelRequests(uint64_t at);

// The outside drive of the pins as the program runs: changes at given
// machine cycles (target.machineCycles), in cycle order. The schedule is
// input, not chip state; ChipState::nextDrive says how far a run came.
struct DriveChange {
  uint64_t cycle;
  uint8_t port;
  uint8_t mask;   // the pins it sets
  uint8_t level;  // their drive (1: not driven low)
};
constexpr size_t kMaxDriveChanges = 4096;
struct DriveSchedule {
  DriveChange changes[kMaxDriveChanges];
  size_t count;
};
extern DriveSchedule driveSchedule;

// Sets the drive of the masked pins of a port at cycle at (the timers are
// brought up to it first), with what the pins' change sets off.
void setPinDrive(int port, uint8_t mask, uint8_t level, uint64_t at);
// Applies the scheduled changes due by now.
void applyDriveChanges(uint64_t now);
// The cycle of the next change, or kNoChipEvent.
inline uint64_t nextDriveChange() {
  return chip.nextDrive < driveSchedule.count ? driveSchedule.changes[chip.nextDrive].cycle : kNoChipEvent;
}
// The schedule emptied (resetChipState calls it).
void resetDriveSchedule();
