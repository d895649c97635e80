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

LinkResult linkInit(uint8_t parameterByte) {
  platform::serialInit(parameterByte);
  if (!(platform::serialLineStatus() & platform::kLineBreak)) return LinkResult::Done;
  lineFailed = true;
  return LinkResult::Break;
}

LinkResult linkSend(uint8_t byte) {
  bool timedOut;
  if (awaitLine(platform::kLineTransmitterEmpty, timedOut)) {
    platform::serialSend(byte);
    return LinkResult::Done;
  }
  if (!timedOut) return LinkResult::Break;
  lineFailed = true;
  return LinkResult::TransmitterStuck;
}

LinkResult linkReceive(uint8_t& byte) {
  bool timedOut;
  if (awaitLine(platform::kLineDataReady, timedOut)) {
    byte = platform::serialReceive();
    return LinkResult::Done;
  }
  if (!timedOut) return LinkResult::Break;
  if (!parseSuppressed) lineFailed = true;
  return LinkResult::TimedOut;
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

LinkResult linkExchange(std::initializer_list<uint8_t> bytes, uint8_t& reply) {
  for (uint8_t byte : bytes) {
    LinkResult sent = linkSend(byte);
    if (sent != LinkResult::Done) return sent;
  }
  return linkReceive(reply);
}

namespace {

// An exchange whose reply must be echo.
LinkResult echoedExchange(std::initializer_list<uint8_t> bytes, uint8_t echo) {
  uint8_t reply = 0;
  LinkResult result = linkExchange(bytes, reply);
  if (result == LinkResult::Done && reply != echo) return LinkResult::WrongReply;
  return result;
}

}  // namespace

LinkResult linkSetAddress(uint16_t address) {
  uint8_t high = static_cast<uint8_t>(address >> 8);
  return echoedExchange({pod::kSetAddress, static_cast<uint8_t>(address), high}, high);
}

LinkResult linkWriteCode(uint8_t value) {
  return echoedExchange({pod::kWrite, value}, value);
}

LinkResult linkWritePort(int port, uint8_t value) {
  return echoedExchange({static_cast<uint8_t>(pod::kPortWrite + port), value}, value);
}

bool linkCheck(LinkErrorSink report) {
  using platform::delayMs;
  auto send = [report](uint8_t byte) {
    if (linkSend(byte) == LinkResult::TransmitterStuck) report(Error::TransmitterNotReady);
  };
  discardBlockingReceive();

  // Wake the pod: V, then probe bytes until it sends anything; two attempts.
  bool answered = false;
  bool early = false;
  for (int attempt = 1; attempt <= 2; ++attempt) {
    send(pod::kWakeUp);
    delayMs(100);
    for (int probe = 1; probe <= 11; ++probe) {
      send(pod::kProbe);
      delayMs(100);
      if (dataWaiting()) {
        answered = true;
        early = probe <= 2;
        break;
      }
    }
    delayMs(200);
    if (attempt == 2) {
      report(Error::PodSilent);
      delayMs(500);
      answered = false;
    }
    if (answered) break;
  }

  if (answered && early) {
    delayMs(100);
    send(0x0D);
    delayMs(1000);
    send(0x24);
    delayMs(100);
    send(0x0D);
    delayMs(100);
  } else if (answered) {
    delayMs(1000);
    discardBlockingReceive();
    send(0x24);
    send(0x0D);
  }

  // The last probe: a pod ready for exchanges acknowledges it.
  delayMs(100);
  send(pod::kProbe);
  delayMs(100);
  uint8_t reply = 0;
  bool ready = linkReceive(reply) == LinkResult::Done && reply == pod::kAcknowledge;
  delayMs(1000);
  discardBlockingReceive();
  return ready;
}
