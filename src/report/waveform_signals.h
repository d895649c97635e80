// The signals a waveform records, named as the user types them:
//   P0..P3, PIN0..PIN3   a port's latch, a port's pins (8 bits): a pin is its
//                        latch AND what drives it from outside
//   an SFR name          ACC, PSW, TL0, SBUF ... (8 bits); DPTR (16 bits)
//   a bit name           TR0, CY, RI ... (1 bit)
//   TXD, RXD             the serial port's pins (P3.1, P3.0), with the frames
//                        the 8051 and 8052 models send and receive on them
//   hh or hhH            the direct byte at hh (internal RAM 00-7F, SFRs)
//   X:hhhh               a byte of external data memory
//   any byte .n          bit n of it: P1.0, PIN3.1, ACC.7, 30.2
#pragma once
#include <cstdint>
#include <string>

enum class SignalKind : uint8_t {
  Bytes,  // bytes[0], with bytes[1] as the high byte of a 16-bit signal
  Pins,   // bytes[0] (the latch) AND bytes[1] (the outside drive)
  TxdLine,  // a pin as Pins, AND the level of the serial port's TXD
  RxdLine,  // the same for RXD
};

struct WaveSignal {
  std::string name;         // as typed
  uint8_t width;            // 1, 8 or 16
  SignalKind kind;
  const uint8_t* bytes[2];  // where the value lives, low byte first
  uint8_t bit;              // of the byte, for a width of 1
};

// The signal a token names; false when it names none.
bool parseSignal(const std::string& token, WaveSignal& signal);

// The signal's value from its bytes as current gives them and, for a line,
// the line's level.
inline uint32_t signalValue(const WaveSignal& signal, const uint8_t* const current[2], bool lineLevel = true) {
  if (signal.width == 16) return static_cast<uint32_t>(*current[1] << 8 | *current[0]);
  const uint8_t byte = signal.kind == SignalKind::Bytes ? *current[0] : *current[0] & *current[1];
  if (signal.width == 8) return byte;
  const uint32_t bit = (byte >> signal.bit) & 1;
  return signal.kind == SignalKind::TxdLine || signal.kind == SignalKind::RxdLine ? bit & lineLevel : bit;
}
