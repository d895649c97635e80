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
