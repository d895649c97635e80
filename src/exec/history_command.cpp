// HISTORY, STEP BACK and GO BACK: the run history's commands.
//
//   HISTORY [ON | OFF]   shows or switches the recording
//   STEP BACK [n]        n instructions back (1 when no n is given)
//   GO BACK              back to the last breakpoint or watchpoint stop
#include <string>
#include <string_view>

#include "console/handlers.h"
#include "console/output.h"
#include "console/state.h"
#include "console/tokens.h"
#include "exec/history.h"
#include "exec/history_command.h"
#include "exec/run_report.h"
#include "exec/trace.h"
#include "exec/watchpoints.h"
#include "target/target.h"

namespace {

// A count of instructions: hex digits with an optional H, or decimal
// digits with a final T, up to FFFFFFFFh.
bool readCount(std::string_view text, uint64_t& count) {
  if (text.empty()) return false;
  int radix = 16;
  if (text.back() == 'T') {
    radix = 10;
    text.remove_suffix(1);
  } else if (text.back() == 'H') {
    text.remove_suffix(1);
  }
  if (text.empty()) return false;
  count = 0;
  for (char c : text) {
    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99;
    if (digit >= radix) return false;
    count = count * radix + digit;
    if (count > 0xFFFFFFFFu) return false;
  }
  return true;
}

// The line without blanks and comment, after head; false when it does not
// start so.
bool restAfter(std::string_view head, std::string& rest) {
  rest = removeBlanks(commandLine);
  rest = rest.substr(0, rest.find(';'));
  if (!rest.starts_with(head)) return false;
  rest.erase(0, head.size());
  return true;
}

Status historyIsOff() {
  writeText("The history is off: HISTORY ON records it");
  newLine();
  return fail(Error::Syntax);
}

void showWhereNow(const std::string& how) {
  writeLabel(how);
  newLine();
  if (echoMode & echobit::kOn) writeEchoBlock();
  writeRunStatusLine();
}

std::string instructionsText(uint64_t count) {
  return std::to_string(count) + (count == 1 ? " instruction" : " instructions");
}

}  // namespace

Status stepBack() {
  std::string rest;
  if (!restAfter("STEPBACK", rest)) return fail(Error::Syntax);
  uint64_t count = 1;
  if (!rest.empty() && !readCount(rest, count)) return fail(Error::Syntax);
  if (count == 0) return fail(Error::Syntax);
  if (!historyOn()) return historyIsOff();
  if (!historyStepBack(count)) {
    writeText("The history reaches back " + instructionsText(historyStatus().reach));
    newLine();
    return fail(Error::AddressOutOfRange);
  }
  showWhereNow("Back " + instructionsText(count));
  return Status::Done;
}

Status goBack() {
  std::string rest;
  if (!restAfter("GOBACK", rest) || !rest.empty()) return fail(Error::Syntax);
  if (!historyOn()) return historyIsOff();
  uint64_t back = 0;
  bool watchHit = false;
  if (!historyRunBack(back, watchHit)) {
    writeText("No breakpoint or watchpoint stop in the history");
    newLine();
    return Status::Done;
  }
  showWhereNow("Back " + instructionsText(back) + " to " +
               (watchHit ? watchHitText(lastWatchHit()) : std::string("Meet Break")));
  return Status::Done;
}

Status handleHistory(const CommandRow&) {
  std::string rest;
  if (!restAfter("HISTORY", rest)) return fail(Error::Syntax);
  if (rest == "ON") {
    setHistory(true);
    return Status::Done;
  }
  if (rest == "OFF") {
    setHistory(false);
    return Status::Done;
  }
  if (!rest.empty()) return fail(Error::Syntax);
  const HistoryStatus status = historyStatus();
  if (!status.on) {
    writeText("History off");
  } else {
    writeText("History on: " + instructionsText(status.reach) + " back, " + std::to_string(status.snapshots) +
              (status.snapshots == 1 ? " snapshot, " : " snapshots, ") + std::to_string((status.bytes + 1023) / 1024) + " KB");
    if (target.workMode) writeText(" (work mode: nothing recorded)");
  }
  newLine();
  return Status::Done;
}
