/*
 * Finds a range's last address in int, so passing FFFFh is caught, not wrapped.
 */
#include "files/range_end.h"

#include "console/errors.h"
#include "console/state.h"

bool lengthRangeEnd(uint16_t start, uint16_t length, int& end) {
  end = start + length - 1;
  if (end > 0xFFFF) {
    reportError(0x81);
    commandFailed = true;
    return false;
  }
  return true;
}
