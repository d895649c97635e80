/*
 * Turns register values into display text and takes a set command's value from commandParameters,
 * the split that its readers share. setByte goes through byteValue and that through wordValue, so
 * one place refuses unusable arguments and a missing value.
 */
#include "target/register_forms.h"

#include <iterator>

#include "console/errors.h"
#include "console/output.h"
#include "console/params.h"
#include "console/state.h"
#include "target/target.h"

std::string byteFormText(uint8_t value) {
  // The blank keeps values below A0h as wide as those with the leading 0.
  return (value >= 0xA0 ? "0" : " ") + hexByteText(value) + "H";
}

std::string wordFormText(uint16_t value) {
  return (value >= 0xA000 ? "0" : "") + hexWordText(value) + "H";
}

void writeFlagList(uint8_t psw) {
  static const char* const kNames[] = {"CY", "AC", "F0", "RS1", "RS0", "OV", "-", "P"};
  static_assert(std::size(kNames) == 8, "a name for every bit");
  for (int bit = 7; bit >= 0; --bit) {
    setColour(kNormalColour);
    if (bit != 7) writeText(" ");
    if ((psw >> bit) & 1) setColour(kHighlightColour);
    writeText(kNames[7 - bit]);
  }
  setColour(kNormalColour);
}

bool isSetForm() {
  const std::string& word = commandParameters.commandWord;
  return !word.empty() && word.back() == '=';
}

std::string commandName() {
  std::string name = commandParameters.commandWord;
  if (isSetForm()) name.pop_back();
  // A registerDigit above 9 means no digit was given, so nothing is appended.
  if (commandParameters.registerDigit <= 9) name += static_cast<char>('0' + commandParameters.registerDigit);
  return name;
}

bool wordValue(uint16_t& value) {
  if (refuseUnusableArguments()) return false;
  if (commandParameters.valueCount == 0) {
    reportError(Error::Syntax);
    return false;
  }
  value = commandParameters.numbers[0];
  return true;
}

bool byteValue(uint8_t& value, Status& status) {
  uint16_t word;
  if (!wordValue(word)) return false;
  status = Status::Done;
  // For 1A5h the error is reported, yet A5h is stored and the result is true.
  if (word > 0xFF) status = fail(Error::ValueOutOfRange);
  value = static_cast<uint8_t>(word);
  return true;
}

Status setByte(uint8_t& destination) {
  // byteValue leaves status alone when it gets no value, so it must start as Failed.
  Status status = Status::Failed;
  byteValue(destination, status);
  return status;
}

Status setWord(uint16_t& destination) { return wordValue(destination) ? Status::Done : Status::Failed; }
