/*
 * Places text only while screenOutput is on, but reads keys regardless, so a key loop runs even
 * with the screen off.
 */
#include "pod/pod_screen.h"

#include "console/output.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

void putText(int column, int row, std::string_view text) {
  if (!screenOutput) return;
  platform::screenGotoXY(column, row);
  platform::screenWrite(text);
}

int readScreenKey() {
  int key = platform::readKey();
  // Zero announces a second code; adding 100h keeps it apart from plain bytes.
  if (key == 0) return kExtendedKey | platform::readKey();
  if (key == '\n') return platform::kKeyEnter;
  return key;
}
