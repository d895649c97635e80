// The console's own globals: the command line, the prompt, the outcome of
// the last command, the split's switch, and the value list with the sink
// that feeds it.
#pragma once
#include <cstdint>
#include <string>

#include "console/bounded_list.h"
#include "console/scoped_setting.h"

constexpr size_t kLineLimit = 122;  // command lines, value lists, echo lines

extern std::string commandLine;
extern std::string prompt;
extern std::string echoLine;

// The outcome of the command or line that ended last, written by
// recordOutcome (console/dispatch.h) alone: handlers return their status.
extern bool commandFailed;
// On while one line of a macro runs: the command-line split leaves
// CommandParameters alone.
extern bool parseSuppressed;

// The bytes of the text after "=": numbers, quoted texts and what the
// displays named there collect. Its push reports 82h when it is full.
using ValueList = BoundedList<uint8_t, kLineLimit, Error::ValueListFull>;
extern ValueList valueList;

// Where a display's data bytes go. Null: on the screen and into the log, as
// rows. A list: onto it, and nothing is printed; a command named inside a
// value list runs with the value list as its sink (CollectInto).
extern ValueList* dataSink;

struct CollectInto : ScopedSetting<ValueList*> {
  explicit CollectInto(ValueList& list) : ScopedSetting(dataSink, &list) {}
};

// Cuts a text to the line limit.
void cutToLine(std::string& text);
// Set when the command line at hand lost characters to a length limit (an
// input line, a stored macro line, a substitution that ran past the limit):
// a file name at its end may have been cut short.
extern bool commandLineCut;
// cutToLine for commandLine, noting a cut in commandLineCut.
void cutCommandLine();

// The console's own globals back to their start values (resetDefaults).
void resetConsoleState();

// Resets are called by name from resetDefaults (console/session.cpp), in
// the order written there; nothing registers itself.
#define KORVEL_ON_RESET(function) \
  static_assert(false, "call the reset from resetDefaults in console/session.cpp instead")
