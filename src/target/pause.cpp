// PAUSE: waits for a key, so that a script can let the user read the screen.
#include "console/handlers.h"
#include "console/output.h"
#include "console/params.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "platform/screen.h"

Status handlePause(const CommandRow&) {
  const CommandParameters& p = commandParameters;
  if (p.firstAddress != 0 || !p.extraWord.empty()) return Status::Done;
  // With line input the next input line is a command, not a key press.
  if (platform::lineInput()) return Status::Done;
  setColour(kLabelColour);
  platform::screenWrite("Press any key to continue");
  setColour(kNormalColour);
  if (platform::readKey() == 0) platform::readKey();
  platform::screenGotoXY(1, platform::screenRow());
  platform::screenClearToEndOfLine();
  return Status::Done;
}
