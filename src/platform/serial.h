// COM1: the serial line to the pod. The device is named by the environment
// variable KORVEL_COM1 (default /dev/ttyS0) and set up with termios at the
// speed of the parameter byte, 8 data bits, no parity, 2 stop bits. A missing
// device behaves like a silent line. Tests may plug an in-process stand-in
// into the same interface.
#pragma once
#include <cstdint>
#include <string_view>

namespace platform {

constexpr uint8_t kLineDataReady = 0x01;
constexpr uint8_t kLineBreak = 0x10;
constexpr uint8_t kLineTransmitterEmpty = 0x20;

// An in-process device standing in for the serial line.
struct SerialDevice {
  void (*init)(uint8_t parameterByte);
  uint8_t (*lineStatus)();
  void (*send)(uint8_t byte);
  uint8_t (*receive)();
};

// nullptr returns to the real device.
void serialAttach(const SerialDevice* device);

// Parameter bytes 0x97, 0xB7, 0xD7, 0xF7: 1200, 2400, 4800, 9600 baud,
// 8 data bits, no parity, 2 stop bits (the other bits as the PC BIOS reads them).
// Data that arrived before is dropped; a break among it stays for the line
// status.
void serialInit(uint8_t parameterByte);
// Data ready 0x01, break 0x10 (once for each break the host reports),
// transmitter empty 0x20.
uint8_t serialLineStatus();
// Waits up to milliseconds for the line to show bit (kLineDataReady or
// kLineTransmitterEmpty): returns as soon as the device signals it, and
// otherwise after the whole wait, so that a count of waits still measures
// time. An attached device or a missing one waits the whole time.
void serialWaitFor(uint8_t bit, unsigned milliseconds);
void serialSend(uint8_t byte);
uint8_t serialReceive();
// The line service's own blocking receive: waits up to its built-in time-out
// of one second; returns -1 when nothing arrived.
int serialBlockingReceive();

// One item of what the host's line discipline delivers when it marks breaks:
// a break comes as 0xFF 0 0, a data byte 0xFF as 0xFF 0xFF.
struct LineByte {
  int consumed;    // 0: the head is the start of an unfinished mark
  int byte;        // the data byte, or -1 for a break
  bool lineBreak;
};
LineByte takeLineByte(std::string_view bytes);

}  // namespace platform
