// The serial port of the chip models, modes 0 to 3. A byte written to SBUF
// is sent, and TI set, after its frame's time from the baud source: the
// machine cycle in mode 0, the state clock in mode 2, timer 1's overflows
// (halved unless SMOD) or timer 2's in modes 1 and 3. Received bytes come
// from the host's queue. Pure: what goes out and comes in passes through
// SerialHost, which the console fills in.
#pragma once
#include <cstdint>

// The host's side of the line. Each may be null.
struct SerialHost {
  // A frame has left TXD: its 8 data bits (and the 9th in modes 2 and 3).
  void (*transmitted)(uint8_t byte);
  // The next byte waiting for RXD, taken off the queue; false when none.
  bool (*nextInput)(uint8_t& byte);
  // Whether a byte waits (without taking it).
  bool (*inputWaiting)();
  // The byte that waits, left on the queue; false when none.
  bool (*peekInput)(uint8_t& byte);
};
extern SerialHost serialHost;

// The run begins at now.
void startSerialPort(uint64_t now);
// SBUF or SCON was written by an instruction that ended at end.
void serialSfrWritten(uint8_t address, uint64_t end);
// Completes the transfers due by now (TI, RI).
void syncSerialPort(uint64_t now);
// The next cycle a transfer completes or the receiver looks for input.
// clocksChanged: a baud timer may have been written, started, stopped or
// gated, or counted a pin, since the transfers' ends were last worked out.
uint64_t nextSerialEvent(uint64_t now, bool clocksChanged);

// The bit time in machine cycles of the current mode and baud source, as
// a rounded figure for the overview; 0 when the baud source stands still.
double serialBitCycles();
