#include "memory/locations.h"

#include <string>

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

}  // namespace

bool readMemoryLocations(bool pbyteWord, MemoryLocations& locations) {
  std::string text = removeBlanks(commandLine);
  size_t start = argumentStart(text, pbyteWord);
  LocationOperands operands = splitLocation(start < text.size() ? std::string_view(text).substr(start) : "");
  if (!operands.ok) return false;
  uint16_t second = 0;
  if (!parseNumberWord(operands.operand1, locations.first)) return false;
  if (!parseNumberWord(operands.operand2, second)) return false;
  locations.kind = operands.kind;
  switch (operands.kind % 10) {
    case kToRange: locations.last = second; return true;
    case kLengthRange: return lengthRangeEnd(locations.first, second, locations.last);
    default: locations.last = locations.first; return true;
  }
}
