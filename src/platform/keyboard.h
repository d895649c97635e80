// Keys in the PC form: a byte, or 0 followed by a scan code for extended
// keys (Up 72, Left 75, Right 77, Down 80, Ins 82, Del 83, End 79, F1-F10
// 59-68). Enter is 13, Backspace 8, ESC 27.
#pragma once
#include <string>
#include <string_view>

namespace platform {

constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;
constexpr int kKeyBackspace = 8;
constexpr int kScanUp = 72, kScanLeft = 75, kScanRight = 77, kScanDown = 80;
constexpr int kScanIns = 82, kScanDel = 83, kScanEnd = 79, kScanF1 = 59, kScanF10 = 68;

// Is a key waiting? In batch mode only an ESC byte at the head of the input
// counts, so a poll never eats the next command line.
bool keyWaiting();
// Reads one key, waiting for it. At the end of the input it returns ESC and
// inputEnded() becomes true.
int readKey();
// Reads a whole line (up to a line feed; a carriage return before it is
// dropped), cut to maxLength characters; *cut (when given) tells whether
// characters were cut away. False at the end of the input.
bool readInputLine(std::string& line, size_t maxLength = 122, bool* cut = nullptr);
// The input has ended (batch or virtual): the session acts as on EXIT.
bool inputEnded();

// Virtual back end: queue key bytes (0 and a scan code for extended keys).
void pushKeys(std::string_view bytes);
void clearKeys();
// Virtual back end: lines are read whole (like batch mode) when true,
// key by key through the line editor when false.
void setVirtualLineInput(bool on);
// Whether the virtual keyboard hands out lines (setVirtualLineInput).
bool virtualLineInputMode();
// Virtual line input: an ESC is pressed once a command has polled the keys
// this many times since its line was read (0, the default: never), so
// that a run or listing without end ends all the same (fuzzing).
void setVirtualPatience(unsigned polls);

}  // namespace platform
