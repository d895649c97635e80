// An in-process pod on the serial interface: it keeps its own memories,
// pins and pointer, answers the exchanges as the real pod does, and records
// every exchange as text ("41 00 10 > 10": the bytes the host sent, then the
// reply, or "> -" when it gave none). Faults are switched on by its fields.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace korvel_test {

struct PodStandIn {
  uint8_t code[65536];
  uint8_t data[65536];
  uint8_t pins[4];
  uint16_t pointer;
  std::vector<std::string> exchanges;
  std::deque<uint8_t> waiting;     // bytes for the host to receive
  std::vector<uint8_t> pending;    // bytes of the exchange being sent

  bool silent;                // never answers (unplugged)
  bool transmitterStuck;      // the holding register never empties
  bool lineBreak;             // the line status shows a break
  int breakReads;             // the next line-status reads that show a break, one each
  bool readOnly;              // writes leave the memories as they were
  uint8_t corruptReplyTo;     // command byte whose reply comes back inverted (0: none)
  int probesUnanswered;       // the first probe bytes of a handshake that get no reply
  int statusReads;
};

extern PodStandIn standIn;

// Plugs a fresh stand-in (memories zero, pins FFh) into the serial interface.
void attachPod();
// Back to the real serial device.
void detachPod();

}  // namespace korvel_test
