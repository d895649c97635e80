// The serial line: an attached in-process device, or the host device named
// by KORVEL_COM1.
#include "platform/serial.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/clock.h"
#include "platform/screen.h"

namespace platform {

namespace {

constexpr int kBlockingReceiveMs = 1000;
constexpr int kSendWaitMs = 100;

const SerialDevice* attached = nullptr;
int descriptor = -1;
std::string openedName;

// What the device delivered and is not yet taken, with the marks of the
// line discipline still in it.
unsigned char received[256];
size_t receivedLength = 0;
int readyByte = -1;      // the next data byte, once taken out of `received`
bool breakSeen = false;  // latched until the line status is read, like the UART's bit

const speed_t kSpeeds[] = {B110, B150, B300, B600, B1200, B2400, B4800, B9600};

// The BIOS parameter byte: speed in bits 7-5, parity in 4-3 (x0 none,
// 01 odd, 11 even), two stop bits when bit 2 is set, word length 5-8 in 1-0.
void applyParameterByte(termios& modes, uint8_t parameterByte) {
  static const tcflag_t kWordLengths[] = {CS5, CS6, CS7, CS8};
  cfmakeraw(&modes);
  // A break reaches us as 0xFF 0 0, and a data byte 0xFF as 0xFF 0xFF.
  modes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | IGNPAR | INPCK | ISTRIP | IXON | IXOFF);
  modes.c_iflag |= PARMRK;
  modes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  modes.c_cflag |= kWordLengths[parameterByte & 3] | CLOCAL | CREAD;
  if (parameterByte & 0x04) modes.c_cflag |= CSTOPB;
  if (parameterByte & 0x08) modes.c_cflag |= PARENB | ((parameterByte & 0x10) ? 0 : PARODD);
  modes.c_cc[VMIN] = 0;
  modes.c_cc[VTIME] = 0;
  cfsetispeed(&modes, kSpeeds[parameterByte >> 5]);
  cfsetospeed(&modes, kSpeeds[parameterByte >> 5]);
}

// Takes what the device has into `received`; the caller knows it is readable.
void readAvailable() {
  if (receivedLength == sizeof received) return;
  ssize_t got = read(descriptor, received + receivedLength, sizeof received - receivedLength);
  if (got > 0) receivedLength += static_cast<size_t>(got);
}

// Reads what the device has, waiting up to timeoutMs for the first byte.
void readDevice(int timeoutMs) {
  if (descriptor < 0) return;
  pollfd poller{descriptor, POLLIN, 0};
  if (poll(&poller, 1, timeoutMs) > 0 && (poller.revents & POLLIN)) readAvailable();
}

// Moves the next data byte into readyByte, noting breaks on the way.
bool dataReady() {
  while (readyByte < 0 && receivedLength > 0) {
    LineByte next = takeLineByte(std::string_view(reinterpret_cast<const char*>(received), receivedLength));
    if (next.consumed == 0) break;
    std::memmove(received, received + next.consumed, receivedLength - next.consumed);
    receivedLength -= static_cast<size_t>(next.consumed);
    if (next.lineBreak)
      breakSeen = true;
    else
      readyByte = next.byte;
  }
  return readyByte >= 0;
}

// Whether the open device is still the one the name leads to and still
// answers: an adapter unplugged and plugged in again comes back as a new
// device under the same name, and a name (a link, say) may now lead to
// another line. The old descriptor would stay a dead line for good.
bool stillTheNamedLine(const std::string& name) {
  struct stat named, held;
  if (stat(name.c_str(), &named) != 0 || fstat(descriptor, &held) != 0) return false;
  if (named.st_dev != held.st_dev || named.st_ino != held.st_ino || named.st_rdev != held.st_rdev) return false;
  pollfd poller{descriptor, 0, 0};
  return !(poll(&poller, 1, 0) > 0 && (poller.revents & (POLLHUP | POLLERR | POLLNVAL)));
}

int takeReadyByte() {
  int byte = readyByte;
  readyByte = -1;
  return byte;
}

// The PC's UART held one received byte, so a line set up again brought at
// most one old byte along, which the handshake reads and drops. The host
// keeps all that arrived while nobody read the open line (a pod's sign-on
// text, the noise of a cable plugged in), and the handshake would take it
// for the pod's answers. Old data is dropped here; a break among it stays
// latched for the line status, as the UART's break bit did. Bounded, so a
// line that never stops talking cannot hold BAUD up.
void dropOldInput() {
  for (int reads = 0; reads < 64; ++reads) {
    while (dataReady()) takeReadyByte();
    pollfd poller{descriptor, POLLIN, 0};
    if (poll(&poller, 1, 0) <= 0 || !(poller.revents & POLLIN)) break;
    size_t before = receivedLength;
    readAvailable();
    if (receivedLength == before) break;
  }
  while (dataReady()) takeReadyByte();
}

}  // namespace

LineByte takeLineByte(std::string_view bytes) {
  if (bytes.empty()) return {0, -1, false};
  auto at = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (at(0) != 0xFF) return {1, at(0), false};
  if (bytes.size() < 2) return {0, -1, false};
  if (at(1) == 0xFF) return {2, 0xFF, false};
  if (at(1) != 0) return {1, 0xFF, false};
  if (bytes.size() < 3) return {0, -1, false};
  if (at(2) == 0) return {3, -1, true};
  return {3, at(2), false};  // a byte the driver marked as damaged: taken as it came
}

void serialAttach(const SerialDevice* device) { attached = device; }

void serialInit(uint8_t parameterByte) {
  if (attached) {
    if (attached->init) attached->init(parameterByte);
    return;
  }
  const char* variable = std::getenv("KORVEL_COM1");
  std::string name = variable && *variable ? variable : "/dev/ttyS0";
  // The device stays open from one setting to the next: closing it would
  // drop the modem lines, which may reset what is attached.
  if (descriptor >= 0 && (name != openedName || !stillTheNamedLine(name))) {
    close(descriptor);
    descriptor = -1;
  }
  if (descriptor < 0) {
    descriptor = open(name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    openedName = name;
    receivedLength = 0;
    readyByte = -1;
    breakSeen = false;
  }
  if (descriptor < 0) return;
  termios modes;
  if (tcgetattr(descriptor, &modes) != 0) {
    // Not a serial line (a mistyped name that hits an ordinary file, say):
    // the handshake would write into it and take its contents for replies.
    close(descriptor);
    descriptor = -1;
    return;
  }
  applyParameterByte(modes, parameterByte);
  tcsetattr(descriptor, TCSANOW, &modes);
  dropOldInput();
}

uint8_t serialLineStatus() {
  if (attached) return attached->lineStatus();
  if (descriptor < 0) return kLineTransmitterEmpty;  // a missing device is a silent line
  pollfd poller{descriptor, POLLIN | POLLOUT, 0};
  bool polled = poll(&poller, 1, 0) > 0;
  if (polled && (poller.revents & POLLIN)) readAvailable();
  uint8_t status = 0;
  if (polled && (poller.revents & POLLOUT)) status |= kLineTransmitterEmpty;
  if (dataReady()) status |= kLineDataReady;
  if (breakSeen) status |= kLineBreak;
  breakSeen = false;
  return status;
}

void serialWaitFor(uint8_t bit, unsigned milliseconds) {
  if (attached || descriptor < 0) {
    delayMs(milliseconds);
    return;
  }
  screenFlush();  // what was written before the wait shows during it
  const short events = static_cast<short>(((bit & kLineDataReady) ? POLLIN : 0) |
                                          ((bit & kLineTransmitterEmpty) ? POLLOUT : 0));
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  // poll's own time-out is whole milliseconds and may end early on a
  // signal or a hang-up: the rest of the wait is slept off.
  pollfd poller{descriptor, events, 0};
  if (poll(&poller, 1, static_cast<int>(milliseconds)) > 0 && (poller.revents & events)) return;
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  const long long waitedNs = (now.tv_sec - start.tv_sec) * 1000000000LL + (now.tv_nsec - start.tv_nsec);
  const long long leftNs = static_cast<long long>(milliseconds) * 1000000LL - waitedNs;
  if (leftNs <= 0) return;
  timespec pause{static_cast<time_t>(leftNs / 1000000000LL), static_cast<long>(leftNs % 1000000000LL)};
  while (nanosleep(&pause, &pause) != 0) {
  }
}

void serialSend(uint8_t byte) {
  if (attached) {
    attached->send(byte);
    return;
  }
  if (descriptor < 0) return;
  uint64_t deadline = realMs() + kSendWaitMs;
  for (;;) {
    ssize_t wrote = write(descriptor, &byte, 1);
    if (wrote == 1 || (wrote < 0 && errno != EAGAIN && errno != EINTR)) return;
    uint64_t now = realMs();
    if (now >= deadline) return;
    pollfd poller{descriptor, POLLOUT, 0};
    poll(&poller, 1, static_cast<int>(deadline - now));
  }
}

uint8_t serialReceive() {
  if (attached) return attached->receive();
  if (!dataReady()) readDevice(0);
  return dataReady() ? static_cast<uint8_t>(takeReadyByte()) : 0;
}

int serialBlockingReceive() {
  if (attached) {
    return (attached->lineStatus() & kLineDataReady) ? attached->receive() : -1;
  }
  if (descriptor < 0) return -1;
  screenFlush();  // what was written before the wait shows during it
  uint64_t deadline = realMs() + kBlockingReceiveMs;
  for (;;) {
    if (dataReady()) return takeReadyByte();
    uint64_t now = realMs();
    if (now >= deadline) return -1;
    readDevice(static_cast<int>(deadline - now));
  }
}

}  // namespace platform
