#include "pod/link.h"

#include "console/errors.h"
#include "console/state.h"
#include "platform/clock.h"
#include "platform/serial.h"
#include "target/target.h"

namespace {

// Polls the line status until the awaited bit is set, waiting on the line
// for up to a millisecond between polls, so that a reply is taken as soon as
// it arrives. False on a break (silently) or after the poll limit; timedOut
// tells the two apart.
bool awaitLine(uint8_t bit, bool& timedOut) {
  timedOut = false;
  for (int polls = 0;;) {
    uint8_t status = platform::serialLineStatus();
    if (status & platform::kLineBreak) return false;
    if (status & bit) return true;
    platform::serialWaitFor(bit, 1);
    if (++polls >= kLinkPollLimit) {
      timedOut = true;
      return false;
    }
  }
}

bool dataWaiting() { return platform::serialLineStatus() & platform::kLineDataReady; }

bool lineFailed = false;

// The line service's own receive with its built-in time-out; the byte, if
// any, is not wanted.
void discardBlockingReceive() { platform::serialBlockingReceive(); }

}  // namespace

bool linkFailed() { return lineFailed; }

void clearLinkFailure() { lineFailed = false; }

void linkInit(uint8_t parameterByte) {
  platform::serialInit(parameterByte);
  if (platform::serialLineStatus() & platform::kLineBreak) {
    target.workMode = false;
    lineFailed = true;
  }
}

bool linkSend(uint8_t byte) {
  bool timedOut;
  if (awaitLine(platform::kLineTransmitterEmpty, timedOut)) {
    platform::serialSend(byte);
    return true;
  }
  if (timedOut) {
    reportError(Error::TransmitterNotReady);
    lineFailed = true;
    target.workMode = false;
  }
  return false;
}

bool linkReceive(uint8_t& byte) {
  bool timedOut;
  if (awaitLine(platform::kLineDataReady, timedOut)) {
    byte = platform::serialReceive();
    return true;
  }
  if (timedOut) {
    if (!parseSuppressed) lineFailed = true;
    target.workMode = false;
  }
  return false;
}

void linkFlushInput() {
  if (!target.workMode) return;
  for (int discarded = 0; dataWaiting();) {
    platform::serialReceive();
    if (++discarded == kLinkFlushLimit) {
      lineFailed = true;
      return;
    }
  }
}

bool linkExchange(std::initializer_list<uint8_t> bytes, uint8_t& reply) {
  for (uint8_t byte : bytes) {
    if (!linkSend(byte)) return false;
  }
  return linkReceive(reply);
}

bool linkSetAddress(uint16_t address) {
  uint8_t high = static_cast<uint8_t>(address >> 8);
  uint8_t reply = 0;
  // No reply at all counts as a wrong one.
  if (linkExchange({pod::kSetAddress, static_cast<uint8_t>(address), high}, reply) && reply == high)
    return true;
  reportError(Error::AddressNotEchoed);
  return false;
}

bool linkWriteCode(uint8_t value) {
  uint8_t echo = 0;
  if (linkExchange({pod::kWrite, value}, echo) && echo == value) return true;
  reportError(Error::CodeWriteNotEchoed);
  return false;
}

void linkWritePort(int port, uint8_t value) {
  uint8_t echo = 0;
  if (linkExchange({static_cast<uint8_t>(pod::kPortWrite + port), value}, echo) && echo == value)
    return;
  reportError(Error::PortWriteNotEchoed);
}

bool linkCheck() {
  using platform::delayMs;
  discardBlockingReceive();

  // Wake the pod: V, then probe bytes until it sends anything; two attempts.
  bool answered = false;
  bool early = false;
  for (int attempt = 1; attempt <= 2; ++attempt) {
    linkSend(pod::kWakeUp);
    delayMs(100);
    for (int probe = 1; probe <= 11; ++probe) {
      linkSend(pod::kProbe);
      delayMs(100);
      if (dataWaiting()) {
        answered = true;
        early = probe <= 2;
        break;
      }
    }
    delayMs(200);
    if (attempt == 2) {
      reportError(Error::PodSilent);
      delayMs(500);
      answered = false;
    }
    if (answered) break;
  }

  if (answered && early) {
    delayMs(100);
    linkSend(0x0D);
    delayMs(1000);
    linkSend(0x24);
    delayMs(100);
    linkSend(0x0D);
    delayMs(100);
  } else if (answered) {
    delayMs(1000);
    discardBlockingReceive();
    linkSend(0x24);
    linkSend(0x0D);
  }

  // The last probe: a pod ready for exchanges acknowledges it.
  delayMs(100);
  linkSend(pod::kProbe);
  delayMs(100);
  uint8_t reply = 0;
  bool ready = linkReceive(reply) && reply == pod::kAcknowledge;
  delayMs(1000);
  discardBlockingReceive();
  return ready;
}
