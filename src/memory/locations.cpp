#include "memory/locations.h"

#include <string>

#include "console/errors.h"
#include "console/state.h"

namespace {

// 0-based index of the first argument character in the blank-free text.
size_t argumentStart(const std::string& text, bool pbyteWord) {
  auto at = [&](size_t index, std::string_view letters) {
    return index <= text.size() && std::string_view(text).substr(index).starts_with(letters);
  };
  if (pbyteWord) {
    if (at(2, "YTE")) return 5;
    if (at(2, "YT")) return 4;
    if (at(2, "Y")) return 3;
    return 2;
  }
  if (at(4, "P")) return 5;
  if (at(2, "UM")) return 4;
  if (at(2, "U")) return 3;
  return 2;
}

// The end of a "LEN" range, computed byte-wise with signed sums, so that a
// length of 0 ends one below the start and the range is empty.
bool endFromLength(int low1, int high1, int low2, int high2, int& last) {
  int low = low2 + low1;
  int high = high2 + high1;
  if (low == 0) {
    low = 255;
    high -= 1;
  } else {
    low -= 1;
  }
  if (low > 255) {
    high += 1;
    low -= 256;
  }
  if (high > 255) {
    reportError(0x81);
    commandFailed = true;
    return false;
  }
  last = high * 256 + low;
  return true;
}

}  // namespace

bool readMemoryLocations(bool pbyteWord, MemoryLocations& locations) {
  std::string text = removeBlanks(commandLine);
  size_t start = argumentStart(text, pbyteWord);
  LocationOperands operands = splitLocation(start < text.size() ? std::string_view(text).substr(start) : "");
  if (!operands.ok || commandFailed) return false;
  uint8_t high1 = 0, low1 = 0, high2 = 0, low2 = 0;
  if (!parseNumberBytes(operands.operand1, high1, low1)) return false;
  if (!parseNumberBytes(operands.operand2, high2, low2)) return false;
  locations.kind = operands.kind;
  locations.first = static_cast<uint16_t>(high1 << 8 | low1);
  switch (operands.kind % 10) {
    case kToRange: locations.last = high2 << 8 | low2; return true;
    case kLengthRange: return endFromLength(low1, high1, low2, high2, locations.last);
    default: locations.last = locations.first; return true;
  }
}
