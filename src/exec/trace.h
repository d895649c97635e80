// The trace buffer that GO and STEP fill while tracing is on, and the echo
// settings that choose the register block printed after every run.
#pragma once
#include <cstdint>

#include "exec/breakpoints.h"
#include "target/target.h"

struct TraceBuffer {
  bool traceOn;
  uint8_t traceIndex;  // slot of the newest entry
  uint8_t traceCount;  // entries recorded, saturating at 255
  uint16_t tracePc[256];
  uint8_t traceValues[4][256];
  uint8_t traceColumns[4];  // register codes
};

extern TraceBuffer trace;

// Works out how recording reads the columns; after any change of them
// (TRACE n = reg, a restored history snapshot).
void planColumns();

namespace echobit {
constexpr uint8_t kOn = 0x80, kAcc = 0x20, kPsw = 0x10, kSp = 0x08, kRegs = 0x04, kPort = 0x02,
                  kPins = 0x01;
}  // namespace echobit

extern uint8_t echoMode;

namespace trace_detail {
// How recording reads each column, worked out whenever the columns change.
// A column of internal RAM, an SFR or a register of the active bank is the
// direct byte at base OR (PSW AND mask); only the byte at SP and the port
// pins need the full register read. Byte j of base and mask is column j's,
// so one OR and one AND give all four addresses.
struct ColumnPlan {
  uint32_t base;
  uint32_t mask;
  bool direct;  // every column is a plain direct byte
};
extern ColumnPlan columnPlan;
}  // namespace trace_detail

// Records the instruction just executed at address, with the values its
// four columns have now. Inline: GO calls it after every instruction.
[[gnu::always_inline]] inline void recordTrace(uint16_t address) {
  using trace_detail::columnPlan;
  const uint8_t slot = ++trace.traceIndex;
  if (trace.traceCount < 255) ++trace.traceCount;
  trace.tracePc[slot] = address;
  if (!columnPlan.direct) {
    for (int column = 0; column < 4; ++column)
      trace.traceValues[column][slot] = registerValue(trace.traceColumns[column]);
    return;
  }
  const uint8_t* direct = target.directSpace;
  const uint32_t addresses = columnPlan.base | (direct[sfr::PSW] * 0x01010101u & columnPlan.mask);
  for (int column = 0; column < 4; ++column)
    trace.traceValues[column][slot] = direct[addresses >> (8 * column) & 0xFF];
}

// The register block GO and STEP write after a run while echo is on.
void writeEchoBlock();

// Trace off and empty, the start columns, ECHO off (resetDefaults).
void resetTrace();
