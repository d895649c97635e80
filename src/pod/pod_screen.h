// What the interactive screens of the pod commands (the BAUD menu, MAP, PIN
// and TEST) share: box texts kept readable in the source and shown in the PC
// character set, text placed at a row and column, and keys read one by one.
#pragma once
#include <string>
#include <string_view>

#include "platform/charset.h"
#include "platform/keyboard.h"

// The PC-character-set form of a box text written in UTF-8 in the source.
inline std::string cp437Text(std::string_view utf8) { return platform::utf8TextToCp437(utf8); }

// Screen-only text at a column and row (1-based) in the current colours;
// nothing at all while screen output is off. These screens are drawings, not
// transcript: what the log should get, each command writes on its own.
void putText(int column, int row, std::string_view text);

// One key: a byte (Enter is 13), or kExtendedKey plus the scan code of an
// extended key. A line feed counts as Enter, as it does on the terminal, so
// a script can press Enter with an empty line.
constexpr int kExtendedKey = 0x100;
int readScreenKey();

constexpr const char* kEditPrompt = "Press CR and arrows to edit or ESC to exit";
