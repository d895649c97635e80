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
  if (commandParameters.splitFailed) {
    commandFailed = true;
    return false;
  }
  if (valueList.count != commandParameters.valueCount) {
    failCommand(Error::Syntax);
    return false;
  }
  return true;
}

}  // namespace

Status handleTime(const CommandRow&) {
  const CommandParameters& p = commandParameters;
  ElapsedTime& time = target.elapsedTime;
  if (commandName() != "TIME") {
    failCommand(Error::Syntax);
  } else if (!isSetForm()) {
    writeLabelled("Time=", elapsedTimeText());
    newLine();
  } else if (p.extraWord == "SEC") {
    if (unitValueUsable()) time.seconds = p.values[1];
  } else if (p.extraWord == "MS") {
    if (unitValueUsable()) time.milliseconds = p.values[1];
  } else if (p.extraWord == "MKS") {
    if (unitValueUsable()) time.microseconds = p.values[1];
  } else if (refuseUnusableArguments()) {
    return Status::Done;
  } else if (p.valueCount == 0) {
    failCommand(Error::Syntax);
  } else if (p.valueCount == 1) {
    time = {p.values[1], 0, 0};
  } else if (p.valueCount == 2) {
    time = {p.values[2], p.values[1], 0};
  } else {
    time = {p.values[3], p.values[2], p.values[1]};
  }
  return Status::Done;
}
