// TIME: the elapsed-time counter of the simulated program, shown or set.
#include <string>

#include "console/handlers.h"
#include "console/output.h"
#include "console/params.h"
#include "memory/typed_values.h"
#include "target/register_forms.h"
#include "target/target.h"

void handleTime() {
  const CommandParameters& p = commandParameters;
  ElapsedTime& time = target.elapsedTime;
  if (commandName() != "TIME") {
    failCommand(0x80);
  } else if (!isSetForm()) {
    writeLabelled("Time=", elapsedTimeText());
    newLine();
  } else if (p.extraWord == "SEC") {
    time.seconds = p.values[1];
  } else if (p.extraWord == "MS") {
    time.milliseconds = p.values[1];
  } else if (p.extraWord == "MKS") {
    time.microseconds = p.values[1];
  } else if (refuseUnusableArguments()) {
    return;
  } else if (p.valueCount == 0) {
    failCommand(0x80);
  } else if (p.valueCount == 1) {
    time = {p.values[1], 0, 0};
  } else if (p.valueCount == 2) {
    time = {p.values[2], p.values[1], 0};
  } else {
    time = {p.values[3], p.values[2], p.values[1]};
  }
}
