// TIME: the elapsed-time counter of the simulated program, shown or set.
#include <string>

#include "console/handlers.h"
#include "console/output.h"
#include "console/params.h"
#include "console/state.h"
#include "target/register_forms.h"
#include "target/target.h"

namespace {

// A unit word stands in the extra word, where the other set forms would see
// a word among their values; what stops the write here is a split that
// failed, or values the split did not keep as typed (in TIME SEC=CD 0 the
// nested display's word CD would be the number CDh).
bool unitValueUsable() {
  if (commandParameters.splitFailed) return false;
  if (valueList.size() != commandParameters.valueCount) {
    reportError(Error::Syntax);
    return false;
  }
  return true;
}

}  // namespace

Status handleTime(const CommandRow&) {
  const CommandParameters& p = commandParameters;
  ElapsedTime& time = target.elapsedTime;
  if (commandName() != "TIME") {
    return fail(Error::Syntax);
  } else if (!isSetForm()) {
    writeLabelled("Time=", elapsedTimeText());
    newLine();
  } else if (p.extraWord == "SEC" || p.extraWord == "MS" || p.extraWord == "MKS") {
    if (!unitValueUsable()) return Status::Failed;
    uint16_t& unit = p.extraWord == "SEC" ? time.seconds : p.extraWord == "MS" ? time.milliseconds : time.microseconds;
    unit = p.numbers[0];
  } else if (refuseUnusableArguments()) {
    return Status::Failed;
  } else if (p.valueCount == 0) {
    return fail(Error::Syntax);
  } else if (p.valueCount == 1) {
    time = {p.numbers[0], 0, 0};
  } else if (p.valueCount == 2) {
    time = {p.numbers[1], p.numbers[0], 0};
  } else {
    time = {p.numbers[2], p.numbers[1], p.numbers[0]};
  }
  return Status::Done;
}
