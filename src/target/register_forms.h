// What the register commands share: the display forms of bytes and words,
// the PSW flag list, and reading the command's own form and value from the
// command-line split.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "console/errors.h"

// " 5AH" or "0A5H": a leading 0 keeps a value that starts with a letter
// readable as a number.
std::string byteFormText(uint8_t value);
// "0FFFH" or "0B000H".
std::string wordFormText(uint16_t value);

// The flag names of PSW, bits 7 to 0, a set flag's name in the highlight colour.
void writeFlagList(uint8_t psw);

// The command as typed, without "=" but with its register digit: "TL0",
// "ACC", "R9".
std::string commandName();
// True when the command word ends in "=".
bool isSetForm();
// The first parameter value as a byte register takes it: false after 80h
// when there is none; above FFh the low byte is taken and status is Failed
// (87h reported), otherwise Done.
bool byteValue(uint8_t& value, Status& status);
// The first parameter value whole; 80h and false when there is none, or
// when a text or a nested command stands among the values (the split would
// give 0 for it).
bool wordValue(uint16_t& value);
// A set form of a byte or 16-bit register: the value into destination as
// byteValue and wordValue take it, and the command's status.
Status setByte(uint8_t& destination);
Status setWord(uint16_t& destination);
