// Model-only access operations; the pod routing arrives with the link layer.
#include "target/access.h"

#include "target/target.h"

void setAccessAddress(uint8_t low, uint8_t high) {
  target.accessAddress = static_cast<uint16_t>(high << 8 | low);
  target.podAddressKnown = true;
}

uint8_t readCodeNext() {
  target.codeBlockMap[0] = target.codeBlockMap[1] = false;
  if (!target.codeBlockMap[blockOf(target.accessAddress)]) target.podAddressKnown = false;
  return target.codeMemory[target.accessAddress++];
}

void writeCodeNext(uint8_t value) {
  target.codeBlockMap[0] = target.codeBlockMap[1] = false;
  target.podAddressKnown = false;
  target.codeMemory[target.accessAddress++] = value;
}

uint8_t readDataNext() { return target.dataMemory[target.accessAddress++]; }
void writeDataNext(uint8_t& value) { target.dataMemory[target.accessAddress++] = value; }
uint8_t readDataHere() { return target.dataMemory[target.accessAddress]; }
void writeDataHere(uint8_t& value) { target.dataMemory[target.accessAddress] = value; }

uint8_t readCodeAt(uint16_t address) {
  setAccessAddress(static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8));
  return readCodeNext();
}

void writeCodeAt(uint16_t address, uint8_t value) {
  setAccessAddress(static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8));
  writeCodeNext(value);
}

uint8_t readPortPins(int port) { return target.directSpace[0x80 + 0x10 * (port & 3)]; }

void writePort(int port, uint8_t value) {
  port &= 3;
  target.portWritten[port] = value;
  if (port == 3) value = static_cast<uint8_t>((value & 0xFC) | 0x03);
  target.directSpace[0x80 + 0x10 * port] = value;
}

void resetPorts() {
  for (int port = 0; port < 4; ++port) writePort(port, 0xFF);
  target.podAddressKnown = false;
}
