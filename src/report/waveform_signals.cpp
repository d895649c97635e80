/*
 * Turns a typed token into a signal: pointers to the one or two bytes that hold it, a width and
 * the way to combine them. parseSignal tries the serial lines, then the bit names, then a byte
 * with a bit number after its last dot, and last a whole byte, which byteSignal resolves. The
 * pointers lead into the target's and chip's own storage, so later reads see current values.
 */
#include "report/waveform_signals.h"

#include <string_view>

#include "dasm/disassembler.h"
#include "exec/chip.h"
#include "target/access.h"
#include "target/target.h"

namespace {

// Hex digits, an H after them allowed, up to limit.
bool hexAddress(std::string_view text, uint32_t limit, uint32_t& value) {
  // A lone H leaves no digits and fails.
  if (!text.empty() && text.back() == 'H') text.remove_suffix(1);
  if (text.empty()) return false;
  value = 0;
  for (char c : text) {
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) return false;
    value = value * 16 + static_cast<uint32_t>(digit);
    // Checked after each digit, so value is at most limit before the next multiplication and
    // cannot wrap.
    if (value > limit) return false;
  }
  return true;
}

// A port's pins: its latch and the drive from outside.
void pinsOf(int port, WaveSignal& signal) {
  signal.kind = SignalKind::Pins;
  signal.bytes[0] = &target.directSpace[portLatchAddress(port)];
  signal.bytes[1] = &chip.pinDrive[port];
}

bool byteSignal(std::string_view name, WaveSignal& signal) {
  signal.width = 8;
  signal.kind = SignalKind::Bytes;
  signal.bytes[1] = nullptr;
  if (name.size() == 4 && name.substr(0, 3) == "PIN" && name[3] >= '0' && name[3] <= '3') {
    pinsOf(name[3] - '0', signal);
    return true;
  }
  if (name == "DPTR") {
    signal.width = 16;
    signal.bytes[0] = &target.directSpace[sfr::DPL];
    signal.bytes[1] = &target.directSpace[sfr::DPH];
    return true;
  }
  for (const NameEntry& entry : sfrNames) {
    if (name == entry.name) {
      signal.bytes[0] = &target.directSpace[entry.address];
      return true;
    }
  }
  uint32_t address = 0;
  if (name.substr(0, 2) == "X:" && hexAddress(name.substr(2), 0xFFFF, address)) {
    signal.bytes[0] = &target.dataMemory[address];
    return true;
  }
  if (hexAddress(name, 0xFF, address)) {
    signal.bytes[0] = &target.directSpace[address];
    return true;
  }
  return false;
}

// The byte that holds a bit address and the bit's place in it.
void bitAddressSignal(uint8_t bitAddress, WaveSignal& signal) {
  // Below 0x80, eight bits share each byte from 0x20 on: 0x0F is bit 7 of 0x21. From 0x80 the byte
  // is the address with its low three bits cleared: 0x8D is bit 5 of 0x88.
  const uint8_t byte = bitAddress < 0x80 ? static_cast<uint8_t>(0x20 + bitAddress / 8) : (bitAddress & 0xF8);
  signal.width = 1;
  signal.kind = SignalKind::Bytes;
  signal.bytes[0] = &target.directSpace[byte];
  signal.bytes[1] = nullptr;
  signal.bit = bitAddress & 7;
}

}  // namespace

bool parseSignal(const std::string& token, WaveSignal& signal) {
  signal = {token, 0, SignalKind::Bytes, {nullptr, nullptr}, 0};
  // The serial port's pins, with its frames on them.
  if (token == "TXD" || token == "RXD") {
    pinsOf(3, signal);
    signal.width = 1;
    // Must follow pinsOf, which sets Pins; signalValue still ANDs latch and drive for a line.
    signal.kind = token == "TXD" ? SignalKind::TxdLine : SignalKind::RxdLine;
    signal.bit = token == "TXD" ? 1 : 0;
    return true;
  }
  // Bit names first: P1.0 and ACC.7 are names of their own.
  for (const NameEntry& entry : bitNames) {
    if (token == entry.name) {
      bitAddressSignal(entry.address, signal);
      return true;
    }
  }
  const size_t dot = token.rfind('.');
  if (dot != std::string::npos) {
    const std::string_view bitText = std::string_view(token).substr(dot + 1);
    if (bitText.size() != 1 || bitText[0] < '0' || bitText[0] > '7') return false;
    // DPTR.3 fails here because its width is 16; PIN3.1 keeps the Pins kind.
    if (!byteSignal(std::string_view(token).substr(0, dot), signal) || signal.width != 8) return false;
    signal.width = 1;
    signal.bit = static_cast<uint8_t>(bitText[0] - '0');
    return true;
  }
  return byteSignal(token, signal);
}
