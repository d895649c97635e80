// The access operations: the only way code memory, external data memory and
// port pins are reached. They decide access by access whether the model or
// the pod serves it, and keep the model a write-through copy of the pod.
//
// The simulator and the dumps call them for every byte, so the model's path
// is inline and costs a few plain loads and stores; the pod's path, taken
// only in work mode for a block of the user's, is out of line.
#pragma once
#include <cstdint>

#include "target/target.h"

// The pod's side of the operations, for work mode only.
namespace pod_access {
void setAddress(uint8_t low, uint8_t high);
uint8_t readCode();
void writeCode(uint8_t value);
uint8_t readData(bool advance);
void writeData(uint8_t& value, bool advance);
// Sets up COM1 with the parameter byte; a break on the line ends work mode.
void setUpLine(uint8_t parameterByte);
}  // namespace pod_access

// Moves the cursor of the sequential operations; in work mode the pod's
// pointer follows (after stale input has been discarded).
inline void setAccessAddress(uint8_t low, uint8_t high) {
  if (target.workMode) {
    pod_access::setAddress(low, high);
    return;
  }
  target.accessAddress = static_cast<uint16_t>(high << 8 | low);
  target.podAddressKnown = true;
}

// Code 0000h-0FFFh is always the model's own: every code access takes the
// user's mark off blocks 0 and 1.
inline void releaseLowCodeBlocks() { target.codeBlockMap[0] = target.codeBlockMap[1] = false; }

inline uint8_t readCodeNext() {
  releaseLowCodeBlocks();
  if (!target.codeBlockMap[blockOf(target.accessAddress)]) {
    target.podAddressKnown = false;
  } else if (target.workMode) {
    return pod_access::readCode();
  }
  return target.codeMemory[target.accessAddress++];
}

// A code byte goes to the pod only where the block is the user's in both
// maps; the model is written in every case.
inline void writeCodeNext(uint8_t value) {
  releaseLowCodeBlocks();
  int block = blockOf(target.accessAddress);
  if (!target.codeBlockMap[block] || !target.dataBlockMap[block]) {
    target.podAddressKnown = false;
  } else if (target.workMode) {
    pod_access::writeCode(value);
    return;
  }
  target.codeMemory[target.accessAddress++] = value;
}

inline uint8_t readDataNext() {
  if (!target.dataBlockMap[blockOf(target.accessAddress)]) {
    target.podAddressKnown = false;
  } else if (target.workMode) {
    return pod_access::readData(true);
  }
  return target.dataMemory[target.accessAddress++];
}

inline uint8_t readDataHere() {
  if (!target.dataBlockMap[blockOf(target.accessAddress)]) {
    target.podAddressKnown = false;
  } else if (target.workMode) {
    return pod_access::readData(false);
  }
  return target.dataMemory[target.accessAddress];
}

// value receives the byte the pod returned when the pod took the write; the
// model stores that byte.
inline void writeDataNext(uint8_t& value) {
  if (!target.dataBlockMap[blockOf(target.accessAddress)]) {
    target.podAddressKnown = false;
  } else if (target.workMode) {
    pod_access::writeData(value, true);
    return;
  }
  target.dataMemory[target.accessAddress++] = value;
}

inline void writeDataHere(uint8_t& value) {
  if (!target.dataBlockMap[blockOf(target.accessAddress)]) {
    target.podAddressKnown = false;
  } else if (target.workMode) {
    pod_access::writeData(value, false);
    return;
  }
  target.dataMemory[target.accessAddress] = value;
}

// What reading the code bytes up to last through readCodeAt leaves behind
// in demo mode, for a caller that read them from the model itself.
inline void noteModelCodeRead(uint16_t last) {
  releaseLowCodeBlocks();
  target.podAddressKnown = target.codeBlockMap[blockOf(last)];
  target.accessAddress = static_cast<uint16_t>(last + 1);
}

// What setting the address and one data access there leave in demo mode,
// for a caller that reaches the model's data memory itself; advance as the
// sequential operations do.
inline void noteModelDataAccess(uint16_t address, bool advance) {
  target.podAddressKnown = target.dataBlockMap[blockOf(address)];
  target.accessAddress = static_cast<uint16_t>(advance ? address + 1 : address);
}

// setAccessAddress for a 16-bit address.
inline void setAccessAddress(uint16_t address) {
  setAccessAddress(static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8));
}

// In demo mode the byte is the model's, whatever the maps say: one load, and
// the routing state that setting the address and reading would leave.
inline uint8_t readCodeAt(uint16_t address) {
  if (target.workMode) {
    setAccessAddress(address);
    return readCodeNext();
  }
  noteModelCodeRead(address);
  return target.codeMemory[address];
}

inline void writeCodeAt(uint16_t address, uint8_t value) {
  setAccessAddress(address);
  writeCodeNext(value);
}

// Work mode: the pod's pins; demo mode: the latch byte.
uint8_t readPortPins(int port);
// Records the value as written, forces P3.0 and P3.1 to 1, writes the pod's
// port in work mode and the latch always.
void writePort(int port, uint8_t value);
// All four ports to FFh; the pod's pointer is no longer known.
void resetPorts();

// The SFR address of port n's latch (P0 80h, P1 90h, P2 A0h, P3 B0h).
inline uint8_t portLatchAddress(int port) { return static_cast<uint8_t>(0x80 + 0x10 * (port & 3)); }
