/*
 * Converts between one line of Intel HEX text and the bytes of its record, in both directions.
 * Parsing checks the whole form of the line before it writes any field of the record, then stores
 * the checksum read beside the one the other bytes call for. Formatting sums the bytes as it
 * writes them and closes with a checksum from the same function.
 */
#include "files/intel_hex.h"

#include "files/object_format.h"

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

constexpr char kDigits[] = "0123456789ABCDEF";

void appendByte(std::string& text, uint8_t value) {
  text += kDigits[value >> 4];
  text += kDigits[value & 15];
}

}  // namespace

HexLineKind parseHexLine(std::string_view line, HexRecord& record, std::string& why) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  if (line.empty()) return HexLineKind::Blank;
  if (line[0] != ':') {
    why = "no ':' at its start";
    return HexLineKind::Malformed;
  }
  std::string_view digits = line.substr(1);
  uint8_t bytes[260];
  // A record has at most 255 data bytes and 5 others, so 520 digits; this bound keeps the decoding
  // loop inside the buffer.
  if (digits.size() > 2 * sizeof bytes) {
    why = "longer than any record";
    return HexLineKind::Malformed;
  }
  // Count, two offset bytes, type and checksum make 5 bytes, or 10 digits, the least a record has;
  // count - 5 below therefore cannot wrap.
  if (digits.size() % 2 != 0 || digits.size() < 10) {
    why = digits.size() < 10 ? "too short for a record" : "an odd number of hex digits";
    return HexLineKind::Malformed;
  }
  size_t count = digits.size() / 2;
  for (size_t i = 0; i < count; ++i) {
    int high = hexDigit(digits[2 * i]), low = hexDigit(digits[2 * i + 1]);
    if (high < 0 || low < 0) {
      why = "a character that is no hex digit";
      return HexLineKind::Malformed;
    }
    bytes[i] = static_cast<uint8_t>(high << 4 | low);
  }
  // A count byte of 10H asks for 16 + 5 = 21 bytes. The match also keeps the data copy within the
  // bytes decoded.
  if (bytes[0] + 5u != count) {
    why = "byte count " + std::string(1, kDigits[bytes[0] >> 4]) + kDigits[bytes[0] & 15] + "H, but " +
          std::to_string(count - 5 > 255 ? 255 : count - 5) + " data bytes";
    return HexLineKind::Malformed;
  }
  record.count = bytes[0];
  record.offset = static_cast<uint16_t>(bytes[1] << 8 | bytes[2]);
  record.type = bytes[3];
  uint8_t sum = 0;
  for (size_t i = 0; i + 1 < count; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
  // Entries of data past count keep what an earlier record left there.
  for (uint8_t i = 0; i < record.count; ++i) record.data[i] = bytes[4 + i];
  record.checksum = bytes[count - 1];
  record.expected = recordChecksum(sum);
  return HexLineKind::Record;
}

// With count 0 data is not read: type 1 at offset 0 gives ":00000001FF".
std::string formatHexRecord(uint8_t type, uint16_t offset, const uint8_t* data, uint8_t count) {
  std::string text = ":";
  uint8_t head[4] = {count, static_cast<uint8_t>(offset >> 8), static_cast<uint8_t>(offset), type};
  uint8_t sum = 0;
  for (uint8_t byte : head) {
    appendByte(text, byte);
    sum = static_cast<uint8_t>(sum + byte);
  }
  for (uint8_t i = 0; i < count; ++i) {
    appendByte(text, data[i]);
    sum = static_cast<uint8_t>(sum + data[i]);
  }
  appendByte(text, recordChecksum(sum));
  return text;
}
