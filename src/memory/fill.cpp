// FILL: code memory filled with the values after "=" (or 00h), repeated over
// the range, never past FFFFh.
#include "console/handlers.h"
#include "console/output.h"
#include "console/params.h"
#include "memory/busy_notice.h"
#include "target/access.h"

namespace {

void fillRange(uint16_t i, uint16_t end, const uint16_t* values, int count) {
  for (;;) {
    for (int v = 0; v < count; ++v) {
      writeCodeNext(static_cast<uint8_t>(values[v]));
      if (i == 0xFFFF) return;
      ++i;
      if (i > end || escapePressed()) return;
    }
  }
}

}  // namespace

Status handleFill(const CommandRow&) {
  const CommandParameters& p = commandParameters;
  if (refuseUnusableArguments()) return Status::Failed;
  setAccessAddress(p.firstAddress);
  static constexpr uint16_t kZeroList[1] = {0};
  int noticeRow = showBusyNotice(p.firstAddress, p.secondAddress);
  if (p.valueCount > 0)
    fillRange(p.firstAddress, p.secondAddress, p.numbers.data(), p.valueCount);
  else
    fillRange(p.firstAddress, p.secondAddress, kZeroList, 1);
  removeBusyNotice(noticeRow);
  return Status::Done;
}
