#include "memory/typed_values.h"

#include "console/errors.h"
#include "console/params.h"

bool refuseWordsAmongValues() {
  const CommandParameters& p = commandParameters;
  if (p.valueCount == 0 || p.extraWord.empty()) return false;
  failCommand(0x80);
  return true;
}
