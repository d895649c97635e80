// CHECK: a check word (the ones'-complement sum of the bytes) and a check
// byte (the word's two bytes folded the same way) over code memory.
#include <string>

#include "console/errors.h"
#include "console/handlers.h"
#include "console/output.h"
#include "console/state.h"
#include "console/tokens.h"
#include "platform/screen.h"
#include "pod/link.h"
#include "target/access.h"

namespace {

// The log and the screen lines differ for a single address.
void showCheck(const std::string& logText, const std::string& screenText) {
  writeLogLine(logText);
  if (screenOutput) {
    platform::screenWrite(screenText);
    platform::screenNewLine();
  }
}

void checkOneAddress(uint16_t address) {
  uint8_t value = readCodeAt(address);
  std::string word = "00" + hexByteText(value);
  std::string byte = hexByteText(value);
  showCheck("Check_word  " + word + " Check_byte " + byte, "Check_word  " + word + "        Check_byte " + byte);
}

// Sums the bytes with the carry out of 16 bits added back in. A last
// address below the first adds nothing. False when the command stops (ESC,
// or a failed read) and shows nothing.
bool sumRange(uint16_t first, int last, uint16_t& sum) {
  sum = 0;
  setAccessAddress(first);
  if (linkFailed()) return false;
  for (int address = first; address <= last; ++address) {
    uint32_t total = sum + readCodeNext();
    if (linkFailed()) return false;
    sum = static_cast<uint16_t>(total + (total >> 16));
    if (escapePressed()) return false;
  }
  return true;
}

void checkRange(uint16_t first, int last) {
  uint16_t sum;
  if (!sumRange(first, last, sum)) return;
  unsigned folded = (sum >> 8) + (sum & 0xFF);
  uint8_t checkByte = static_cast<uint8_t>(folded + (folded >> 8));
  std::string text = "Check_word=" + hexWordText(sum) + "        Check_byte=" + hexByteText(checkByte);
  showCheck(text, text);
}

}  // namespace

Status handleCheck(const CommandRow&) {
  std::string text = removeBlanks(commandLine);
  Location location;
  if (!readLocation(text.size() > 5 ? std::string_view(text).substr(5) : "", location)) return Status::Failed;
  if (location.withValues) return Status::Done;  // a location followed by "=" asks for nothing
  int last = location.second;
  switch (location.form) {
    case RangeForm::Single: checkOneAddress(location.first); return Status::Done;
    case RangeForm::Length:
      if (!lengthRangeEnd(location.first, location.second, last)) return Status::Failed;
      break;
    case RangeForm::To: break;
  }
  checkRange(location.first, last);
  return Status::Done;
}
