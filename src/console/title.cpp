// The title screen and the exit banner.
#include <string>

#include "console/session.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "platform/screen.h"

namespace {

void writeAt(int column, int row, const std::string& text) {
  platform::screenGotoXY(column, row);
  platform::screenWrite(text);
}

}  // namespace

void showAboutScreen() {
  platform::plainViewSetMuted(true);
  platform::screenSetColours(15, 1);
  platform::screenClear();
  platform::screenSetColours(12, 1);
  writeAt(10, 18, "Korvel Microsystems");
  writeAt(10, 19, "Embedded tools division");
  writeAt(64, 20, "V.4.0");
  platform::screenSetColours(13, 1);
  writeAt(64, 17, "8051");
  writeAt(64, 18, "Debugger and");
  writeAt(64, 19, "Simulator");
  if (platform::backend() != platform::Backend::Batch) {
    for (int step = 0; step < 60; ++step)
      if (!platform::keyWaiting()) platform::delayMs(50);
    if (platform::keyWaiting()) {
      if (platform::readKey() == 'V') {
        platform::screenSetColours(12, 1);
        writeAt(64, 20, "1.06.91");
        platform::delayMs(2000);
      }
    }
  }
  platform::screenSetColours(15, 1);
  platform::screenClear();
  platform::plainViewSetMuted(false);
}

void showExitBanner() {
  platform::plainViewSetMuted(true);
  platform::screenSetColours(15, 0);
  platform::screenClear();
  platform::screenSetColours(12, 1);
  writeAt(1, 1, std::string("Korvel Microsystems - Embedded tools division").append(3, ' '));
  writeAt(65, 1, "          V 4.0 ");
  platform::screenSetColours(14, 1);
  writeAt(38, 1, std::string("KORVEL").append(26, ' '));
  platform::screenSetColours(7, 0);
  platform::screenGotoXY(1, 5);
  if (platform::backend() != platform::Backend::Batch) platform::delayMs(1500);
}
