// The signals a waveform records, named as the user types them:
//   P0..P3, PIN0..PIN3   a port's latch, a port's pins (8 bits)
//   an SFR name          ACC, PSW, TL0, SBUF ... (8 bits); DPTR (16 bits)
//   a bit name           TR0, CY, RI, TXD, RXD ... (1 bit)
//   hh or hhH            the direct byte at hh (internal RAM 00-7F, SFRs)
//   X:hhhh               a byte of external data memory
//   any byte .n          bit n of it: P1.0, PIN3.1, ACC.7, 30.2
#pragma once
#include <cstdint>
#include <string>

struct WaveSignal {
  std::string name;         // as typed
  uint8_t width;            // 1, 8 or 16
  const uint8_t* bytes[2];  // where the value lives, low byte first
  uint8_t bit;              // of bytes[0], for a width of 1
};

// The signal a token names; false when it names none.
bool parseSignal(const std::string& token, WaveSignal& signal);

// The signal's value from its bytes as they are now.
inline uint32_t signalValue(const WaveSignal& signal, const uint8_t* const current[2]) {
  if (signal.width == 1) return (*current[0] >> signal.bit) & 1;
  if (signal.width == 8) return *current[0];
  return static_cast<uint32_t>(*current[1] << 8 | *current[0]);
}
