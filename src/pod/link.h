// The byte-level link to the pod on COM1: single bytes sent and received
// with polled time-outs, stale input discarded, the pod's exchanges carried
// and their replies checked, and the connect handshake. A line that stops
// answering is handed back as a time-out, and a break at set-up as a break;
// on either the access operations drop the system into demo mode.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "console/errors.h"

// Command bytes of the pod's exchanges. Each exchange is one command byte,
// its address or data bytes (address low byte first) and one reply byte.
namespace pod {
constexpr uint8_t kSetAddress = 0x41;  // A, low, high -> the high byte
constexpr uint8_t kCodeRead = 0x43;    // C -> code byte at the pointer, pointer + 1
constexpr uint8_t kDataRead = 0x44;    // D -> data byte at the pointer, pointer + 1
constexpr uint8_t kReadHere = 0x51;    // Q -> data byte at the pointer
constexpr uint8_t kWrite = 0x4A;       // J, byte -> the byte now held, pointer + 1
constexpr uint8_t kWriteHere = 0x52;   // R, byte -> the byte now held
constexpr uint8_t kPortRead = 0x45;    // E..H for P0..P3 -> the pins
constexpr uint8_t kPortWrite = 0x4B;   // K..N for P0..P3, value -> the value
constexpr uint8_t kWakeUp = 0x56;      // V: first byte of the handshake
constexpr uint8_t kProbe = 0x3F;       // ?: asks a waking pod to answer
constexpr uint8_t kAcknowledge = 0x21; // !: a ready pod's answer to the last probe
}  // namespace pod

// Line-status polls of 1 ms before a send or receive gives up.
constexpr int kLinkPollLimit = 100;
// Stale bytes linkFlushInput discards at most before the line counts as failed.
constexpr int kLinkFlushLimit = 6;

// Whether the line has failed the running command since the dispatcher
// cleared the mark before it: a break at set-up, a transmitter that stays
// busy, a silent line (not during a macro line), a flood of stale input.
// The dispatcher turns it into the command's failure; a command that goes on
// after a link access looks at it to stop.
bool linkFailed();
void clearLinkFailure();

// How a send, a receive or an exchange went.
enum class LinkResult {
  Done,
  WrongReply,  // the pod answered, but not what the exchange asks for
  Break,       // a break on the line: given up silently
  // The line is lost, and the caller ends work mode, so that every later
  // access of the command goes to the model at once.
  TimedOut,          // no reply came
  TransmitterStuck,  // the transmitter stayed busy: link error 05h
};

// Where the handshake hands its errors as it meets them.
using LinkErrorSink = void (*)(Error);

// Sets up COM1 with the parameter byte. A break on the line marks it as
// failed and comes back as Break; the caller ends work mode.
LinkResult linkInit(uint8_t parameterByte);

// Done when the byte went out. A transmitter that stays busy marks the line
// as failed.
LinkResult linkSend(uint8_t byte);
// Done when a byte arrived into byte (left unchanged otherwise). A silent
// line counts as failed (not during a macro line).
LinkResult linkReceive(uint8_t& byte);
// In work mode: discards bytes already waiting, at most six; the sixth marks
// the line as failed.
void linkFlushInput();
// The connect handshake, with work mode on for its exchanges; true when the
// pod answered ready. Its errors (05h for each byte the transmitter did not
// take, 01h for no answer at all) go to report as they happen; the command
// shows them, the notice and sets the mode.
bool linkCheck(LinkErrorSink report);

// One exchange: the bytes in order, then one reply into reply. Reply stays
// unchanged when a byte could not be sent or no reply came. The exchange
// stops at the first byte the line did not take: sent on without their
// command byte, address and data bytes would reach the pod as commands of
// their own (a data byte 4Ah starts a write).
LinkResult linkExchange(std::initializer_list<uint8_t> bytes, uint8_t& reply);
// The exchanges below print nothing: a wrong or missing echo is the
// caller's link error (given with each).
// The set-address exchange; Done when the pod echoed the high byte (06h).
LinkResult linkSetAddress(uint16_t address);
// The write exchange of a code byte; Done when the pod echoed it (04h).
LinkResult linkWriteCode(uint8_t value);
// The port-write exchange; Done when the pod echoed the value (03h).
LinkResult linkWritePort(int port, uint8_t value);
