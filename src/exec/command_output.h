// What the execution commands share in their output: labels (and, through
// console/errors.h, failCommand).
#pragma once
#include <cstdint>
#include <string_view>

#include "console/errors.h"
#include "console/output.h"
#include "console/state.h"

// A label in the label colour; the text after it is in the normal colour.
inline void writeLabel(std::string_view label) {
  setColour(kLabelColour);
  writeText(label);
  setColour(kNormalColour);
}
