#include "memory/locations.h"

#include <string>

#include "console/state.h"

namespace {

// 0-based index of the first argument character in the blank-free text.
size_t argumentStart(const std::string& text, bool pbyteWord) {
  auto at = [&](size_t index, std::string_view letters) {
    // Past the end of the text substr would throw, so a line shorter than index counts as no
    // match.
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
  Location location;
  if (!readLocation(start < text.size() ? std::string_view(text).substr(start) : "", location)) return false;
  locations.form = location.form;
  locations.withValues = location.withValues;
  locations.first = location.first;
  switch (location.form) {
    case RangeForm::To: locations.last = location.second; return true;
    case RangeForm::Length: return lengthRangeEnd(location.first, location.second, locations.last);
    case RangeForm::Single: locations.last = location.first; return true;
  }
  return true;
}
