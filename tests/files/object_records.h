// Object file records for the tests, framed and checksummed as LOAD expects.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace files_test {

// The length counts the checksum but not the type or itself, low byte first. The checksum brings
// the sum of all bytes to 0 modulo 256: type 7Fh with an empty body gives 7F 01 00 80.
inline std::string record(uint8_t type, std::string_view body) {
  uint16_t length = static_cast<uint16_t>(body.size() + 1);
  std::string out;
  out += static_cast<char>(type);
  out += static_cast<char>(length & 0xFF);
  out += static_cast<char>(length >> 8);
  out += body;
  uint8_t sum = 0;
  for (char c : out) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
  out += static_cast<char>(0 - sum);
  return out;
}

// The length is one byte, so names may have up to 255 characters.
inline std::string named(std::string_view name) { return std::string(1, static_cast<char>(name.size())) + std::string(name); }

inline std::string moduleHeader(std::string_view name) {
  return record(0x02, named(name) + std::string("\xFF\x00", 2));
}
inline std::string moduleEnd(std::string_view name) {
  return record(0x04, named(name) + std::string("\x00\x00\x01\x00", 4));
}
// Three bytes precede the data, so at most FFFBh data bytes fit the 16-bit length.
inline std::string content(uint16_t offset, std::string_view bytes) {
  std::string body = {'\0', static_cast<char>(offset & 0xFF), static_cast<char>(offset >> 8)};
  return record(0x06, body + std::string(bytes));
}

}  // namespace files_test
