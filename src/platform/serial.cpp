// The serial line: an attached in-process device, or the host device named
// by KORVEL_COM1.
#include "platform/serial.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

namespace {
const SerialDevice* attached = nullptr;
int descriptor = -1;
int peeked = -1;

speed_t speedOf(uint8_t parameterByte) {
  switch (parameterByte >> 5) {
    case 4: return B1200;
    case 5: return B2400;
    case 6: return B4800;
    case 7: return B9600;
    default: return B1200;
  }
}

// Takes one byte into the peek slot when the device has one waiting.
bool peek(int timeoutMs) {
  if (peeked >= 0) return true;
  if (descriptor < 0) return false;
  pollfd poller{descriptor, POLLIN, 0};
  if (poll(&poller, 1, timeoutMs) <= 0) return false;
  unsigned char byte;
  if (read(descriptor, &byte, 1) != 1) return false;
  peeked = byte;
  return true;
}
}  // namespace

void serialAttach(const SerialDevice* device) { attached = device; }

void serialInit(uint8_t parameterByte) {
  if (attached) {
    if (attached->init) attached->init(parameterByte);
    return;
  }
  if (descriptor >= 0) close(descriptor);
  peeked = -1;
  const char* name = std::getenv("KORVEL_COM1");
  descriptor = open(name && *name ? name : "/dev/ttyS0", O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (descriptor < 0) return;
  termios modes;
  if (tcgetattr(descriptor, &modes) == 0) {
    cfmakeraw(&modes);
    modes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    modes.c_cflag |= CS8 | CSTOPB | CLOCAL | CREAD;
    cfsetispeed(&modes, speedOf(parameterByte));
    cfsetospeed(&modes, speedOf(parameterByte));
    tcsetattr(descriptor, TCSANOW, &modes);
  }
}

uint8_t serialLineStatus() {
  if (attached) return attached->lineStatus();
  uint8_t status = kLineTransmitterEmpty;
  if (peek(0)) status |= kLineDataReady;
  return status;
}

void serialSend(uint8_t byte) {
  if (attached) {
    attached->send(byte);
    return;
  }
  if (descriptor < 0) return;
  for (int tries = 0; tries < 100; ++tries) {
    if (write(descriptor, &byte, 1) == 1) return;
    pollfd poller{descriptor, POLLOUT, 0};
    poll(&poller, 1, 10);
  }
}

uint8_t serialReceive() {
  if (attached) return attached->receive();
  if (!peek(0)) return 0;
  uint8_t byte = static_cast<uint8_t>(peeked);
  peeked = -1;
  return byte;
}

int serialBlockingReceive() {
  if (attached) {
    return (attached->lineStatus() & kLineDataReady) ? attached->receive() : -1;
  }
  if (!peek(1000)) return -1;
  int byte = peeked;
  peeked = -1;
  return byte;
}

}  // namespace platform
