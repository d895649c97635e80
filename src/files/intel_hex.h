// Intel HEX records, as LOAD and XLOAD read them and SAVE writes them: one
// record a line, ":" then hex digit pairs: byte count, offset (high byte
// first), record type, the data bytes, and a checksum that brings the sum
// of all the record's bytes to 0 modulo 256.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

constexpr uint8_t kHexData = 0x00;
constexpr uint8_t kHexEndOfFile = 0x01;
constexpr uint8_t kHexSegmentAddress = 0x02;  // base = value * 16
constexpr uint8_t kHexStartSegment = 0x03;    // CS:IP of an 8086 start
constexpr uint8_t kHexLinearAddress = 0x04;   // base = value << 16
constexpr uint8_t kHexStartLinear = 0x05;     // a 32-bit start address

// The longest line a record makes (255 data bytes), with room for a line end.
constexpr size_t kHexLineLimit = 1 + 2 * (255 + 5) + 2;

struct HexRecord {
  uint8_t type = 0;
  uint16_t offset = 0;
  uint8_t count = 0;
  uint8_t data[255] = {};
  uint8_t checksum = 0;  // as written
  uint8_t expected = 0;  // as the other bytes ask
};

enum class HexLineKind { Record, Blank, Malformed };

// Reads one line (without its line end; a final CR and trailing blanks are
// allowed). A malformed line gets the reason in why. The checksum is not
// judged here: compare record.checksum with record.expected.
HexLineKind parseHexLine(std::string_view line, HexRecord& record, std::string& why);
// The text of one record, without a line end.
std::string formatHexRecord(uint8_t type, uint16_t offset, const uint8_t* data, uint8_t count);
