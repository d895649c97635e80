// The trace buffer that GO and STEP fill while tracing is on, and the echo
// settings that choose the register block printed after every run.
#pragma once
#include <cstdint>

struct TraceBuffer {
  bool traceOn;
  uint8_t traceIndex;  // slot of the newest entry
  uint8_t traceCount;  // entries recorded, saturating at 255
  uint16_t tracePc[256];
  uint8_t traceValues[4][256];
  uint8_t traceColumns[4];  // register codes
};

extern TraceBuffer trace;

namespace echobit {
constexpr uint8_t kOn = 0x80, kAcc = 0x20, kPsw = 0x10, kSp = 0x08, kRegs = 0x04, kPort = 0x02,
                  kPins = 0x01;
}  // namespace echobit

extern uint8_t echoMode;

// Records the instruction just executed at address, with the values its
// four columns have now.
void recordTrace(uint16_t address);

// The register block GO and STEP write after a run while echo is on.
void writeEchoBlock();
