// The pod's side of the access operations, and the ports. Every path here
// may fall back to the model at any step: a link that stops answering ends
// work mode, and a pointer that could not be set is not used.
#include "target/access.h"

#include <optional>

#include "console/errors.h"
#include "pod/link.h"

namespace {

// What became of an exchange, shown and acted on. A stuck transmitter is
// error 05h, ahead of the exchange's own error for any reply but its echo
// (a plain read has none). A line that timed out is lost: work mode ends
// here, so that every later access of the command goes to the model at
// once. True when the exchange was done as asked.
bool exchangeDone(LinkResult result, std::optional<Error> notEchoed = std::nullopt) {
  if (result == LinkResult::TransmitterStuck) reportError(Error::TransmitterNotReady);
  if (result != LinkResult::Done && notEchoed) reportError(*notEchoed);
  if (result == LinkResult::TimedOut || result == LinkResult::TransmitterStuck) target.workMode = false;
  return result == LinkResult::Done;
}

bool podInStep() {
  return target.workMode && target.podAddressKnown && target.accessAddress == target.podAddress;
}

// Before an access to a block of the user's: re-send the address unless the
// pod's pointer already stands on it.
void synchronisePodAddress() {
  if (target.workMode && !podInStep())
    setAccessAddress(target.accessAddress);
}

// An exchange at the pod's pointer, which then moves on when advance says
// so. An exchange the line broke off (a break, no reply) leaves the pointer
// where nobody knows: the next access sends the address again rather than
// read or write the byte beside the one wanted.
void exchangeAtPointer(std::initializer_list<uint8_t> bytes, uint8_t& reply, bool advance) {
  if (!exchangeDone(linkExchange(bytes, reply))) {
    target.podAddressKnown = false;
  } else if (advance) {
    ++target.podAddress;
  }
}

}  // namespace

namespace pod_access {

void setAddress(uint8_t low, uint8_t high) {
  linkFlushInput();
  target.accessAddress = static_cast<uint16_t>(high << 8 | low);
  target.podAddressKnown = true;
  if (!target.workMode) return;
  if (exchangeDone(linkSetAddress(target.accessAddress), Error::AddressNotEchoed)) {
    target.podAddress = target.accessAddress;
  } else {
    // Where the pod's pointer stands is now anybody's guess; the access
    // goes to the model and the next one sends the address again.
    target.podAddressKnown = false;
  }
}

uint8_t readCode() {
  synchronisePodAddress();
  // Should the line fail, the model's byte stands in for the pod's.
  uint8_t value = target.codeMemory[target.accessAddress];
  if (podInStep()) exchangeAtPointer({pod::kCodeRead}, value, true);
  ++target.accessAddress;
  return value;
}

void writeCode(uint8_t value) {
  synchronisePodAddress();
  if (podInStep() && exchangeDone(linkWriteCode(value), Error::CodeWriteNotEchoed)) ++target.podAddress;
  target.codeMemory[target.accessAddress++] = value;
}

uint8_t readData(bool advance) {
  synchronisePodAddress();
  uint8_t value = target.dataMemory[target.accessAddress];
  if (podInStep()) exchangeAtPointer({advance ? pod::kDataRead : pod::kReadHere}, value, advance);
  if (advance) ++target.accessAddress;
  return value;
}

void writeData(uint8_t& value, bool advance) {
  synchronisePodAddress();
  if (podInStep()) {
    // The pod answers with what its memory now holds (read-only or absent
    // memory keeps its old byte); that byte is the truth for the model too.
    exchangeAtPointer({advance ? pod::kWrite : pod::kWriteHere, value}, value, advance);
  }
  target.dataMemory[target.accessAddress] = value;
  if (advance) ++target.accessAddress;
}

void setUpLine(uint8_t parameterByte) {
  if (linkInit(parameterByte) == LinkResult::Break) target.workMode = false;
}

}  // namespace pod_access

uint8_t readPortPins(int port) {
  port &= 3;
  uint8_t pins = target.directSpace[portLatchAddress(port)];
  if (target.workMode) exchangeDone(linkExchange({static_cast<uint8_t>(pod::kPortRead + port)}, pins));
  return pins;
}

void writePort(int port, uint8_t value) {
  port &= 3;
  target.portWritten[port] = value;
  // P3.0 and P3.1 are the serial port's RXD and TXD, whose latches must
  // stay 1 for the port to work.
  if (port == 3) value = static_cast<uint8_t>((value & 0xFC) | 0x03);
  if (target.workMode) exchangeDone(linkWritePort(port, value), Error::PortWriteNotEchoed);
  target.directSpace[portLatchAddress(port)] = value;
}

void resetPorts() {
  for (int port = 0; port < 4; ++port) writePort(port, 0xFF);
  target.podAddressKnown = false;
}
