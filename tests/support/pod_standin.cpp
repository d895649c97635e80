/*
 * Simulates the pod behind the serial device interface, with all its state in the global standIn,
 * which tests set up and inspect directly. Bytes given to send gather in pending until the command
 * has its arguments; answer then acts on the memories, pins or pointer, and its reply queues in
 * waiting until receive takes it. lineStatus tells the host when a reply is ready and shows the
 * faults that are switched on.
 */
#include "support/pod_standin.h"

#include <cstdio>

#include "platform/serial.h"
#include "pod/link.h"

namespace korvel_test {

PodStandIn standIn;

namespace {

// Bytes that follow each command byte.
int argumentCount(uint8_t command) {
  switch (command) {
    case pod::kSetAddress: return 2;
    case pod::kWrite:
    case pod::kWriteHere: return 1;
    default:
      if (command >= pod::kPortWrite && command < pod::kPortWrite + 4) return 1;
      return 0;
  }
}

// The reply to a whole exchange; false when the command has none (the
// handshake bytes other than the probe).
bool answer(const std::vector<uint8_t>& bytes, uint8_t& reply) {
  uint8_t command = bytes[0];
  switch (command) {
    case pod::kSetAddress:
      // The low byte arrives first: 41 00 10 sets the pointer to 1000h, and the reply echoes the
      // high byte, 10h.
      standIn.pointer = static_cast<uint16_t>(bytes[2] << 8 | bytes[1]);
      reply = bytes[2];
      return true;
    // The pointer is 16 bits wide, so stepping past FFFFh wraps to 0 and stays inside the array.
    case pod::kCodeRead: reply = standIn.code[standIn.pointer++]; return true;
    case pod::kDataRead: reply = standIn.data[standIn.pointer++]; return true;
    case pod::kReadHere: reply = standIn.data[standIn.pointer]; return true;
    case pod::kWrite:
    case pod::kWriteHere:
      // One memory serves code and data where a block is the user's in
      // both maps, so a write lands in both.
      if (!standIn.readOnly) standIn.code[standIn.pointer] = standIn.data[standIn.pointer] = bytes[1];
      // Read back after the write, so with readOnly set the host gets the old byte, not the one it
      // sent.
      reply = standIn.data[standIn.pointer];
      if (command == pod::kWrite) ++standIn.pointer;
      return true;
    case pod::kProbe: reply = pod::kAcknowledge; return true;
    default:
      if (command >= pod::kPortRead && command < pod::kPortRead + 4) {
        reply = standIn.pins[command - pod::kPortRead];
        return true;
      }
      if (command >= pod::kPortWrite && command < pod::kPortWrite + 4) {
        standIn.pins[command - pod::kPortWrite] = bytes[1];
        reply = bytes[1];
        return true;
      }
      return false;
  }
}

std::string hex(uint8_t byte) {
  char text[3];
  std::snprintf(text, sizeof text, "%02X", byte);
  return text;
}

void init(uint8_t) {}

uint8_t lineStatus() {
  ++standIn.statusReads;
  // A lasting break hides the other status bits and leaves breakReads uncounted.
  if (standIn.lineBreak) return platform::kLineBreak;
  if (standIn.breakReads > 0) {
    --standIn.breakReads;
    return platform::kLineBreak;
  }
  uint8_t status = 0;
  if (!standIn.transmitterStuck) status |= platform::kLineTransmitterEmpty;
  if (!standIn.waiting.empty()) status |= platform::kLineDataReady;
  return status;
}

void send(uint8_t byte) {
  standIn.pending.push_back(byte);
  // The command byte counts towards the size: a set-address runs on its third byte, when 3 exceeds
  // its 2 arguments.
  if (static_cast<int>(standIn.pending.size()) <= argumentCount(standIn.pending[0])) return;
  std::string record;
  for (uint8_t sent : standIn.pending) record += hex(sent) + " ";
  uint8_t reply;
  bool waking = standIn.pending[0] == pod::kProbe && standIn.probesUnanswered > 0;
  if (waking) --standIn.probesUnanswered;
  // The order matters: a silent or waking pod never reaches answer, so its memories and pointer
  // stay unchanged, and reply is read only after answer has set it.
  if (!standIn.silent && !waking && answer(standIn.pending, reply)) {
    // Inverted after the command took effect: a set-address answering 10h returns EFh, yet the
    // pointer has moved.
    if (standIn.pending[0] == standIn.corruptReplyTo) reply = static_cast<uint8_t>(~reply);
    standIn.waiting.push_back(reply);
    record += "> " + hex(reply);
  } else {
    record += "> -";
  }
  standIn.exchanges.push_back(record);
  standIn.pending.clear();
}

uint8_t receive() {
  if (standIn.waiting.empty()) return 0;
  uint8_t byte = standIn.waiting.front();
  standIn.waiting.pop_front();
  return byte;
}

const platform::SerialDevice kDevice = {init, lineStatus, send, receive};

}  // namespace

void attachPod() {
  // This also clears faults and recorded exchanges, so tests set faults after attaching.
  standIn = PodStandIn{};
  for (uint8_t& pins : standIn.pins) pins = 0xFF;
  platform::serialAttach(&kDevice);
}

void detachPod() { platform::serialAttach(nullptr); }

}  // namespace korvel_test
