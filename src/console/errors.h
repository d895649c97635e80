// The one error reporter: "ERROR ", the code as two hex digits, ": ", the
// class text of the code's high digit and " error", in the error colour, on
// the screen even while screen output is off, and into the log.
#pragma once
#include <cstdint>

void reportError(uint8_t code);
// Reports the error and marks the command as failed.
void failCommand(uint8_t code);
// The class text of a code ("Serial link", "File", ..., "Unknown").
const char* errorClassText(uint8_t code);
