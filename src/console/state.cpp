#include "console/state.h"

#include <algorithm>
#include <vector>

#include "console/errors.h"

std::string commandLine;
std::string prompt = "demo> ";
std::string echoLine;
bool commandFailed = false;
bool collectMode = false;
bool parseSuppressed = false;
ValueList valueList;

bool appendValue(uint8_t value) {
  if (valueList.count >= kLineLimit) {
    failCommand(0x82);
    return false;
  }
  valueList.bytes[++valueList.count] = value;
  return true;
}

void cutToLine(std::string& text) {
  if (text.size() > kLineLimit) text.resize(kLineLimit);
}

namespace {
struct ResetEntry {
  ResetFunction function;
  int order;
};
std::vector<ResetEntry>& resetEntries() {
  static std::vector<ResetEntry> entries;
  return entries;
}

void resetConsoleState() {
  commandLine.clear();
  prompt = "demo> ";
  echoLine.clear();
  commandFailed = false;
  collectMode = false;
  parseSuppressed = false;
  valueList = ValueList{};
}
KORVEL_ON_RESET(resetConsoleState);
}  // namespace

ResetRegistration::ResetRegistration(ResetFunction function, int order) {
  resetEntries().push_back({function, order});
}

void runResetFunctions() {
  auto entries = resetEntries();
  std::stable_sort(entries.begin(), entries.end(),
                   [](const ResetEntry& a, const ResetEntry& b) { return a.order < b.order; });
  for (const ResetEntry& entry : entries) entry.function();
}
