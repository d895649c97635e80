// The last address of a "start LEN length" location, for the commands that
// read their operands with the location splitter.
#pragma once
#include <cstdint>

// start + length - 1, which lies below start for a length of 0 (and is -1
// from 0000h). Reports 81h and sets the command-failed flag when the end
// lies beyond FFFFh.
bool lengthRangeEnd(uint16_t start, uint16_t length, int& end);
