// The writers: all command output goes through them. Each writes to the
// screen while screenOutput is on and the same characters to the log while
// logging is on, which makes the log a transcript of the session.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "console/scoped_setting.h"

#include "platform/safe_files.h"

extern bool screenOutput;
extern bool logging;

// Screen output on or off for a scope (the start-up script runs unseen,
// errors and HELP show even then); as it was again at the scope's end.
struct ScreenOutputScope : ScopedSetting<bool> {
  explicit ScreenOutputScope(bool on) : ScopedSetting(screenOutput, on) {}
};

struct ColourEntry {
  uint8_t foreground;
  uint8_t background;
};
extern ColourEntry colourTable[8];
// Every entry back to its start colours (blue backgrounds).
void resetColourTable();

// Colour-table entries by role.
enum ColourRole : int {
  kPromptColour = 0,
  kTypedColour = 1,
  kErrorColour = 2,
  kAccentColour = 3,
  kSecondAccentColour = 4,
  kNormalColour = 5,
  kHighlightColour = 6,
  kLabelColour = 7,
};

void setColour(int entry);
void setInverseColour(int entry);
void writeText(std::string_view text);
void writeLine(std::string_view text);
void newLine();
void writeSpaces(int count);
void writeHexByte(uint8_t value);
void writeHexByteScreen(uint8_t value);
void writeDecimalByte(uint8_t value);
void writeDataLine(std::string_view text);
// A label in the label colour; what follows it is in the normal colour.
void writeLabel(std::string_view label);
// The label, then the value in the normal colour.
void writeLabelled(std::string_view label, std::string_view value);
// "Press any key to continue or ESC to abort..."; true when the user asked to
// stop. Never pages while screen output is off or in batch mode.
bool pagePrompt();
// A waiting key is read and consumed; true only for ESC.
bool escapePressed();
std::string hexByteText(uint8_t value);
// Eight characters "1" or "0", bit 7 first.
std::string bitsText(uint8_t value);
// Four upper-case hex digits, high byte first.
std::string hexWordText(uint16_t value);
void appendHexByte(std::string& text, uint8_t value);

// Ends the current line on the screen (when on) and in the log (when logging).
void endLine();
// Screen-only text: written when screen output is on, never logged.
void writeScreenText(std::string_view text);

// The log file. startLog makes the replacement's file the log: the file
// takes its name's place at once, empty, so that a session that is killed
// leaves its log complete up to its last line. openLog does the same for a
// host path; both give false when they cannot.
bool startLog(platform::FileReplacement& file);
bool openLog(const std::string& hostFileName);
void closeLog();
// A whole line straight into the log (when logging), for the main loop's
// echo of the command line and the other lines that only the log gets.
void writeLogLine(std::string_view text);

// The start colours, the screen on, the log closed (resetDefaults).
void resetOutput();
