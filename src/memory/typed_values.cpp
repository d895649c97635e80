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
  // a longer list means items the split did not keep.
  bool wordAmongValues = !p.extraWord.empty();
  bool valuesDropped = p.valueCount == kMaxParameterValues && valueList.count > kMaxParameterValues;
  if (!wordAmongValues && !valuesDropped) return false;
  failCommand(0x80);
  return true;
}
