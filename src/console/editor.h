// The command line editor of the prompt: editing in place, the ring of six
// earlier lines, completion of command words and the hot keys F1 to F10.
#pragma once
#include <string>
#include <string_view>

constexpr int kHistorySize = 6;

struct CommandHistory {
  std::string entries[kHistorySize];
  int index;  // the entry stored last
};
extern CommandHistory history;

// The full command name that completes typed. The completion names of the
// command table's rows (and the few that no row takes) form families of
// names that share their first two letters, the first name leading: from
// the family whose leading name begins with typed's first two characters
// and is at least minimumLength long ("DEFINE :" only withDefine), that name
// when the family has one (soleName), else the name that also shares the
// third character. nullptr when there is none.
const char* completionName(std::string_view typed, size_t minimumLength, bool withDefine, bool& soleName);

// Shows the prompt and reads one line from the keyboard, with editing,
// history, completion and hot keys. The letters of the line are upper case.
// At the end of the input it returns at once (platform::inputEnded()).
void readCommandLine(std::string& line);
// Writes the prompt and the text of the line being edited from column 1 of
// the editor's row (nothing while screen output is off).
void redrawLine();
// Empties the history (start-up and RES).
void clearHistory();
