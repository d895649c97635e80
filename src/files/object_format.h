// The frame of the object files LOAD and XLOAD read and SAVE writes: a
// record type byte, a length (low byte first) that counts the body and the
// checksum, the body, and a checksum that brings the sum of all the
// record's bytes to 0 modulo 256.
#pragma once
#include <cstdint>

constexpr uint8_t kModuleHeaderRecord = 0x02;
constexpr uint8_t kModuleEndRecord = 0x04;
constexpr uint8_t kContentRecord = 0x06;
constexpr uint8_t kScopeDefinitionRecord = 0x10;

// The checksum byte of a record whose other bytes add up to sum.
inline uint8_t recordChecksum(uint8_t sum) { return static_cast<uint8_t>(0 - sum); }
