#include "memory/typed_values.h"

#include "console/errors.h"
#include "console/params.h"
#include "console/state.h"

bool refuseUnusableArguments() {
  const CommandParameters& p = commandParameters;
  if (p.splitFailed) {
    commandFailed = true;
    return true;
  }
  if (p.valueCount == 0) return false;
  // When every item is a number the value list holds one byte per item, so
  // a list of another length means items the split did not keep (past the
  // 33rd) or read otherwise (the words of a nested display that all look
  // like numbers, as in FILL 0 TO 3 = CD 100).
  bool wordAmongValues = !p.extraWord.empty();
  bool valuesChanged = valueList.count != p.valueCount;
  if (!wordAmongValues && !valuesChanged) return false;
  failCommand(0x80);
  return true;
}
