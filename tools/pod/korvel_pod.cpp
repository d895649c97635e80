// korvel-pod: a pod in software. It answers KORVEL's serial exchanges with
// 64 KB of user memory and the four ports P0-P3, over a serial device or
// over a pseudo-terminal it creates itself (its name is printed as the first
// line of standard output, for KORVEL_COM1).
//
//   korvel-pod [--device PATH] [--speed 1200|2400|4800|9600]
//              [--pins PORT=HEX]... [--read-only FIRST-LAST]... [--wire] [--verbose]
// (korvel-pod --help explains them)
//
// The exchanges: one command byte, its address or data bytes (addresses low
// byte first), exactly one reply byte.
//   A lo hi  set the pointer            -> hi
//   C        code byte at the pointer   -> byte, pointer + 1
//   D        data byte at the pointer   -> byte, pointer + 1
//   Q        data byte at the pointer   -> byte
//   J b      write b at the pointer     -> byte now held, pointer + 1
//   R b      write b at the pointer     -> byte now held
//   E..H     pins of P0..P3             -> levels
//   K..N v   latch of P0..P3 := v       -> v
//   ?        probe                      -> ! (the pod is ready)
// V (wake-up), CR and $ of the connect handshake need no answer, and any
// other byte that arrives out of turn is ignored. So are bytes the host sent
// at another speed than the pod's: they would reach a real pod as noise.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pod/link.h"

namespace {

// The command and handshake bytes are the host's: one definition, so the two
// ends cannot drift apart.
using namespace pod;
// The host sends the bytes of one exchange back to back; a pause this long
// inside one means the host gave up on it, and the next byte starts afresh.
constexpr int kExchangeGapMs = 250;

struct AddressRange {
  unsigned first, last;
};

struct Pod {
  // One RAM answers both code and data reads, as on a board whose user RAM
  // is wired to both PSEN and RD: a program written as data runs as code.
  uint8_t memory[65536];
  uint8_t latches[4];
  // What drives each pin from outside: a 0 bit pulls the pin low whatever
  // its latch holds, as on the 8051's quasi-bidirectional ports.
  uint8_t drive[4];
  std::vector<AddressRange> readOnly;
  speed_t speed;
  uint16_t pointer;
  uint8_t exchange[3];
  int exchangeLength;
  bool verbose;
  // --wire: a pseudo-terminal carries bytes at once; with this the pod
  // answers no sooner than a real line at its speed would have carried the
  // bytes both ways, so the host's speed over the link can be measured.
  bool wire;
  long long byteNs;        // one byte on the line: start bit, 8 data bits, 2 stop bits
  long long inboundEndNs;  // when the last byte from the host has fully arrived
  long long outboundEndNs; // when the last reply has fully left
};

Pod board;

// The port of a port exchange (E..H reads, K..N writes), or -1.
int portOf(uint8_t command, uint8_t first) { return command >= first && command < first + 4 ? command - first : -1; }

int argumentCount(uint8_t command) {
  if (command == kSetAddress) return 2;
  if (command == kWrite || command == kWriteHere || portOf(command, kPortWrite) >= 0) return 1;
  return 0;
}

bool answers(uint8_t command) {
  switch (command) {
    case kSetAddress: case kCodeRead: case kDataRead: case kReadHere:
    case kWrite: case kWriteHere: case kProbe: return true;
    default: return portOf(command, kPortRead) >= 0 || portOf(command, kPortWrite) >= 0;
  }
}

void writeMemory(uint8_t value) {
  for (const AddressRange& range : board.readOnly)
    if (board.pointer >= range.first && board.pointer <= range.last) return;
  board.memory[board.pointer] = value;
}

uint8_t reply(const uint8_t* bytes) {
  uint8_t command = bytes[0];
  switch (command) {
    case kSetAddress:
      board.pointer = static_cast<uint16_t>(bytes[2] << 8 | bytes[1]);
      return bytes[2];
    case kCodeRead:
    case kDataRead: return board.memory[board.pointer++];
    case kReadHere: return board.memory[board.pointer];
    case kWrite:
    case kWriteHere: {
      writeMemory(bytes[1]);
      uint8_t held = board.memory[board.pointer];
      if (command == kWrite) ++board.pointer;
      return held;
    }
    case kProbe: return kAcknowledge;
    default: break;
  }
  if (int port = portOf(command, kPortRead); port >= 0) return board.latches[port] & board.drive[port];
  const int port = portOf(command, kPortWrite);  // the only exchanges left
  board.latches[port] = bytes[1];
  return bytes[1];
}

// Takes one received byte; true with the reply when an exchange is complete.
bool takeByte(uint8_t byte, uint8_t& answer) {
  if (board.exchangeLength == 0 && !answers(byte)) {
    if (board.verbose) std::fprintf(stderr, byte == kWakeUp ? "wake-up\n" : "ignored %02X\n", byte);
    return false;
  }
  board.exchange[board.exchangeLength++] = byte;
  if (board.exchangeLength <= argumentCount(board.exchange[0])) return false;
  answer = reply(board.exchange);
  if (board.verbose) {
    for (int i = 0; i < board.exchangeLength; ++i) std::fprintf(stderr, "%02X ", board.exchange[i]);
    std::fprintf(stderr, "> %02X\n", answer);
  }
  board.exchangeLength = 0;
  return true;
}

speed_t speedOf(long baud) {
  switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    default: return B0;
  }
}

// Raw bytes, 8 data bits, no parity, 2 stop bits.
bool setLine(int descriptor, speed_t speed) {
  termios modes;
  if (tcgetattr(descriptor, &modes) != 0) return false;
  cfmakeraw(&modes);
  modes.c_cflag &= ~static_cast<tcflag_t>(PARENB | CRTSCTS);
  modes.c_cflag |= CS8 | CSTOPB | CLOCAL | CREAD;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  cfsetispeed(&modes, speed);
  cfsetospeed(&modes, speed);
  return tcsetattr(descriptor, TCSANOW, &modes) == 0;
}

// A new pseudo-terminal: returns the master; the slave stays open here too,
// so that the line neither hangs up nor loses bytes while no host has it
// open, and its settings are made raw before any host comes.
int openPseudoTerminal(speed_t speed, int& slave) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return -1;
  const char* name = ptsname(master);
  if (!name) return -1;
  slave = open(name, O_RDWR | O_NOCTTY);
  if (slave < 0 || !setLine(slave, speed)) return -1;
  std::printf("%s\n", name);
  std::fflush(stdout);
  return master;
}

// On a pseudo-terminal nothing but this check makes the speed matter: the
// host's setting is only a field of the line's modes, which both ends share.
bool atPodSpeed(int line) {
  termios modes;
  return tcgetattr(line, &modes) != 0 || cfgetospeed(&modes) == board.speed;
}

long long nowNs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

void sleepUntilNs(long long deadline) {
  timespec at{static_cast<time_t>(deadline / 1000000000LL), static_cast<long>(deadline % 1000000000LL)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
  }
}

void writeAll(int line, const uint8_t* bytes, size_t count) {
  for (size_t sent = 0; sent < count;) {
    ssize_t wrote = write(line, bytes + sent, count - sent);
    if (wrote < 0 && errno != EINTR && errno != EAGAIN) return;
    if (wrote > 0) sent += static_cast<size_t>(wrote);
  }
}

void serve(int line) {
  for (;;) {
    pollfd poller{line, POLLIN, 0};
    int ready = poll(&poller, 1, board.exchangeLength ? kExchangeGapMs : -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return;
    if (ready == 0) {
      board.exchangeLength = 0;  // the host gave up on the exchange
      continue;
    }
    uint8_t bytes[256];
    ssize_t got = read(line, bytes, sizeof bytes);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) return;
    if (!atPodSpeed(line)) {
      for (ssize_t i = 0; i < got && board.verbose; ++i)
        std::fprintf(stderr, "ignored %02X at another speed\n", bytes[i]);
      board.exchangeLength = 0;
      continue;
    }
    const long long readNs = nowNs();
    uint8_t replies[256];
    size_t replyCount = 0;
    for (ssize_t i = 0; i < got; ++i) {
      uint8_t answer = 0;
      if (board.wire) {
        // A byte read at readNs has arrived whole one byte time after the
        // line was free to carry it; the reply leaves only then and takes a
        // byte time of its own on the way back.
        board.inboundEndNs = std::max(readNs, board.inboundEndNs) + board.byteNs;
        if (!takeByte(bytes[i], answer)) continue;
        board.outboundEndNs = std::max(board.inboundEndNs, board.outboundEndNs) + board.byteNs;
        sleepUntilNs(board.outboundEndNs);
        writeAll(line, &answer, 1);
      } else if (takeByte(bytes[i], answer)) {
        replies[replyCount++] = answer;
      }
    }
    writeAll(line, replies, replyCount);
  }
}

constexpr const char* kUsage =
    "usage: korvel-pod [options]\n"
    "  --device PATH       serve this serial device; without it a pseudo-terminal is\n"
    "                      created and its name printed as the first line\n"
    "  --speed BAUD        1200, 2400, 4800 or 9600 (default 9600), 8N2; bytes the\n"
    "                      host sends at another speed are ignored\n"
    "  --pins PORT=HEX     what drives the pins of port 0-3 from outside: a 0 bit\n"
    "                      holds that pin low whatever its latch holds\n"
    "  --read-only A-B     addresses A to B (hex) keep their bytes when written\n"
    "  --wire              answer no sooner than a real line at the speed would carry\n"
    "                      the bytes (11 bits each): for timing the host's link\n"
    "  --verbose           trace every exchange on standard error\n";

[[noreturn]] void usage(const char* problem) {
  std::fprintf(stderr, "korvel-pod: %s\n%s", problem, kUsage);
  std::exit(2);
}

unsigned hexValue(const char* text, unsigned limit) {
  char* end = nullptr;
  unsigned long value = std::strtoul(text, &end, 16);
  if (!*text || *end || value > limit) usage("bad hexadecimal value");
  return static_cast<unsigned>(value);
}

}  // namespace

int main(int argc, char** argv) {
  std::memset(board.latches, 0xFF, sizeof board.latches);
  std::memset(board.drive, 0xFF, sizeof board.drive);
  const char* device = nullptr;
  long baud = 9600;
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    bool takesValue = option == "--device" || option == "--speed" || option == "--pins" || option == "--read-only";
    if (takesValue && i + 1 >= argc) usage((option + " needs a value").c_str());
    if (option == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (option == "--wire") {
      board.wire = true;
    } else if (option == "--verbose") {
      board.verbose = true;
    } else if (option == "--device") {
      device = argv[++i];
    } else if (option == "--speed") {
      baud = std::strtol(argv[++i], nullptr, 10);
      if (speedOf(baud) == B0) usage("the speed is one of 1200, 2400, 4800, 9600");
    } else if (option == "--pins") {
      std::string setting = argv[++i];
      if (setting.size() < 3 || setting[0] < '0' || setting[0] > '3' || setting[1] != '=')
        usage("--pins takes PORT=HEX, for example 1=F0");
      board.drive[setting[0] - '0'] = static_cast<uint8_t>(hexValue(setting.c_str() + 2, 0xFF));
    } else if (option == "--read-only") {
      std::string range = argv[++i];
      size_t dash = range.find('-');
      if (dash == std::string::npos) usage("--read-only takes FIRST-LAST in hexadecimal");
      AddressRange readOnly{hexValue(range.substr(0, dash).c_str(), 0xFFFF),
                            hexValue(range.substr(dash + 1).c_str(), 0xFFFF)};
      if (readOnly.first > readOnly.last) usage("--read-only takes FIRST-LAST with FIRST not above LAST");
      board.readOnly.push_back(readOnly);
    } else {
      usage(("unknown option " + option).c_str());
    }
  }

  board.speed = speedOf(baud);
  board.byteNs = 11 * 1000000000LL / baud;
  int line, slave = -1;
  if (device) {
    // Opened without waiting for a carrier (a three-wire cable has none);
    // once CLOCAL is set the line is made blocking again.
    line = open(device, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (line < 0 || !setLine(line, board.speed) || fcntl(line, F_SETFL, fcntl(line, F_GETFL) & ~O_NONBLOCK) != 0) {
      std::fprintf(stderr, "korvel-pod: cannot use %s: %s\n", device, std::strerror(errno));
      return 1;
    }
  } else {
    line = openPseudoTerminal(board.speed, slave);
    if (line < 0) {
      std::fprintf(stderr, "korvel-pod: cannot create a pseudo-terminal: %s\n", std::strerror(errno));
      return 1;
    }
  }
  serve(line);
  return 0;
}
