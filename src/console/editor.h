// The command line editor of the prompt: editing in place, the ring of six
// earlier lines, completion of command words and the hot keys F1 to F10.
#pragma once
#include <string>

constexpr int kHistorySize = 6;

struct CommandHistory {
  std::string entries[kHistorySize];
  int index;  // the entry stored last
};
extern CommandHistory history;

// The command words that completion offers, in the order they are searched.
// A group holds one to three full names; unused names are null.
struct CommandWordGroup {
  const char* names[3];
};
constexpr int kCommandWordGroupCount = 38;
extern const CommandWordGroup commandWordGroups[kCommandWordGroupCount];

// Shows the prompt and reads one line from the keyboard, with editing,
// history, completion and hot keys. The letters of the line are upper case.
// At the end of the input it returns at once (platform::inputEnded()).
void readCommandLine(std::string& line);
// Writes the prompt and the text of the line being edited from column 1 of
// the editor's row (nothing while screen output is off).
void redrawLine();
// Empties the history (start-up and RES).
void clearHistory();
