/*
 * Paints a wait notice and later erases it; the row returned by the first call links the two.
 */
#include "memory/busy_notice.h"

#include "console/output.h"
#include "platform/screen.h"

namespace {
constexpr uint16_t kQuietSpan = 128;  // end - first up to this: no notice
}

int showBusyNotice(uint16_t firstAddress, uint16_t endAddress) {
  setColour(kLabelColour);
  // The span is taken modulo 65536: an end one below first gives 65535, a long write.
  if (!screenOutput || static_cast<uint16_t>(endAddress - firstAddress) <= kQuietSpan) return 0;
  writeScreenText("Please wait...");
  platform::screenGotoXY(1, platform::screenRow());
  return platform::screenRow();
}

void removeBusyNotice(int noticeRow) {
  if (noticeRow == 0 || !screenOutput) return;
  if (platform::screenRow() == noticeRow && platform::screenColumn() == 1) platform::screenClearToEndOfLine();
}
