// What the ASM command adds to the encoder: showing its errors, and its
// own state between commands.
#pragma once

#include "asm/encoder.h"

// The errors the encoder found in a line, as the user sees them.
void reportEncodingErrors(const EncodedLine& encoded);

// The bare interactive forms start again from address 0 (resetDefaults).
void resetAsm();
