// The command line editor of the prompt.
#pragma once
#include <string>

constexpr int kHistorySize = 6;

struct CommandHistory {
  std::string entries[kHistorySize];
  int index;  // the entry stored last
};
extern CommandHistory history;

// Shows the prompt and reads one line from the keyboard, with editing,
// history, completion and hot keys. The letters of the line are upper case.
void readCommandLine(std::string& line);
// Empties the history (start-up and RES).
void clearHistory();
