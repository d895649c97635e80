/*
 * Sends command output to two places, each behind its own switch: the screen while screenOutput is
 * on, the log file while logging is on. Text reaches the log through logText, which converts it,
 * and line ends through logLineEnd, which also flushes and checks for write errors, so a failed
 * write shows at the end of a line. Colours go to the screen alone. The functions that open and
 * close the log change logFile and logging together.
 */
#include "console/output.h"

#include <cstdio>
#include <iterator>

#include "console/errors.h"
#include "console/state.h"
#include "console/tokens.h"
#include "platform/charset.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "platform/screen.h"

bool screenOutput = true;
bool logging = false;
ColourEntry colourTable[8];

namespace {
FILE* logFile = nullptr;

const char kHexDigits[] = "0123456789ABCDEF";

// The log is a text file: a tab stays a tab (a script line indented with
// tabs reaches it as it was read); every other byte is its PC glyph.
void logText(std::string_view text) {
  if (!logging || !logFile) return;
  std::string utf8;
  // The bound is <= so that the piece after the last tab, even an empty one, ends the loop: for
  // "A", tab, "B" start goes 0, 2, 4 and stops past size 3.
  for (size_t start = 0; start <= text.size();) {
    size_t tab = text.find('\t', start);
    if (tab == std::string_view::npos) tab = text.size();
    utf8 += platform::cp437TextToUtf8(text.substr(start, tab - start));
    if (tab < text.size()) utf8 += '\t';
    start = tab + 1;
  }
  fwrite(utf8.data(), 1, utf8.size(), logFile);
}

void logLineEnd() {
  if (!logging || !logFile) return;
  fputc('\n', logFile);
  // A log that can take no more (a full disk) would go on silently short:
  // it is closed, and the user told once.
  if (fflush(logFile) != 0 || ferror(logFile)) {
    // Closed before the error is reported, so that text written through these functions meanwhile
    // skips the failed log.
    closeLog();
    reportError(Error::FileNotFound);
  }
}

}  // namespace

void resetOutput() {
  resetColourTable();
  screenOutput = true;
  closeLog();
}

void resetColourTable() {
  static constexpr uint8_t kForegrounds[] = {14, 14, 12, 3, 14, 7, 15, 11};
  static_assert(std::size(kForegrounds) == std::size(colourTable), "one start colour for every entry");
  for (size_t i = 0; i < std::size(kForegrounds); ++i) colourTable[i] = {kForegrounds[i], 1};
}

void setColour(int entry) {
  // The mask keeps every index inside the eight entries: 8 gives entry 0.
  const ColourEntry& colour = colourTable[entry & 7];
  platform::screenSetColours(colour.foreground, colour.background);
}

void setInverseColour(int entry) {
  const ColourEntry& colour = colourTable[entry & 7];
  platform::screenSetColours(colour.background, colour.foreground);
}

void writeText(std::string_view text) {
  if (screenOutput) platform::screenWrite(text);
  logText(text);
}

void endLine() {
  if (screenOutput) platform::screenNewLine();
  logLineEnd();
}

void writeLine(std::string_view text) {
  writeText(text);
  endLine();
}

// Unlike endLine, this returns the screen to the normal colour first, so a colour set for the old
// line does not run on.
void newLine() {
  if (screenOutput) {
    setColour(kNormalColour);
    platform::screenNewLine();
  }
  logLineEnd();
}

void writeSpaces(int count) {
  // A negative count cast to size_t would ask for a huge string.
  if (count <= 0) return;
  writeText(std::string(static_cast<size_t>(count), ' '));
}

std::string hexByteText(uint8_t value) {
  return std::string{kHexDigits[value >> 4], kHexDigits[value & 0x0F]};
}

std::string bitsText(uint8_t value) {
  std::string text;
  for (int bit = 7; bit >= 0; --bit) text += (value >> bit & 1) ? '1' : '0';
  return text;
}

std::string hexWordText(uint16_t value) {
  return hexByteText(static_cast<uint8_t>(value >> 8)) + hexByteText(static_cast<uint8_t>(value));
}

void appendHexByte(std::string& text, uint8_t value) {
  text += hexByteText(value);
  cutToLine(text);
}

void writeHexByte(uint8_t value) { writeText(hexByteText(value)); }

void writeHexByteScreen(uint8_t value) {
  if (screenOutput) platform::screenWrite(hexByteText(value));
}

void writeDecimalByte(uint8_t value) { writeText(std::to_string(value)); }

void writeDataLine(std::string_view text) {
  if (screenOutput) {
    // nextToken moves position past the label, and the rest is written from there. The screen is
    // written directly because the log gets the whole text once, below.
    size_t position = 0;
    std::string label = nextToken(text, position);
    setColour(kLabelColour);
    platform::screenWrite(label);
    setColour(kNormalColour);
    if (position < text.size()) platform::screenWrite(text.substr(position));
    platform::screenNewLine();
  }
  logText(text);
  logLineEnd();
}

void writeLabel(std::string_view label) {
  setColour(kLabelColour);
  writeText(label);
  setColour(kNormalColour);
}

void writeLabelled(std::string_view label, std::string_view value) {
  writeLabel(label);
  writeText(value);
}

void writeScreenText(std::string_view text) {
  if (screenOutput) platform::screenWrite(text);
}

bool pagePrompt() {
  if (!screenOutput || platform::lineInput()) return false;
  setColour(kLabelColour);
  platform::screenWrite("Press any key to continue or ESC to abort...");
  setColour(kNormalColour);
  platform::screenNewLine();
  // Column 45 is just past the prompt's 44 characters.
  platform::screenGotoXY(45, 24);
  int key = platform::readKey();
  // The added 100h keeps a scan code from being mistaken for ESC.
  if (key == 0) key = 0x100 | platform::readKey();
  if (key == platform::kKeyEscape) {
    platform::screenGotoXY(1, 24);
    platform::screenNewLine();
    platform::screenGotoXY(1, 24);
    return true;
  }
  platform::screenClear();
  platform::screenGotoXY(1, 1);
  return false;
}

bool escapePressed() {
  // Without a waiting key the read below would hold up the caller.
  if (!platform::keyWaiting()) return false;
  int key = platform::readKey();
  if (key == 0) {
    // Takes the scan code too, or the next read would see it as a key of its own.
    platform::readKey();
    return false;
  }
  return key == platform::kKeyEscape;
}

bool startLog(platform::FileReplacement& file) {
  closeLog();
  logFile = file.commitAndKeepOpen();
  logging = logFile != nullptr;
  return logging;
}

bool openLog(const std::string& hostFileName) {
  platform::FileReplacement file;
  // When begin fails, startLog is not called and a log already open goes on; startLog itself
  // closes the old log first.
  return file.begin(hostFileName) == platform::WriteStart::Ready && startLog(file);
}

void closeLog() {
  if (logFile) fclose(logFile);
  logFile = nullptr;
  logging = false;
}

void writeLogLine(std::string_view text) {
  logText(text);
  logLineEnd();
}
