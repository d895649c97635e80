// The operands of CDUMP, DDUMP and PBYTE: read from the blank-free line
// text with the location splitter, not from the command-line split.
#pragma once
#include <cstdint>

#include "console/tokens.h"

struct MemoryLocations {
  RangeForm form = RangeForm::Single;
  bool withValues = false;
  uint16_t first = 0;
  // Last address of a range, as a signed value: a length of 0 ends one below
  // the first location (-1 from 0000h), and then the range is empty.
  int last = 0;
};

// The command word's letters after the first two ("UMP" for CDUMP and
// DDUMP, "YTE" for PBYTE) tell where the arguments start. Reads the
// operands and, for a "LEN" form, the end. False (with the error reported)
// when the command must stop: it has failed.
bool readMemoryLocations(bool pbyteWord, MemoryLocations& locations);
