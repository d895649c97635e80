// The dispatcher: the split, then the handler of the line's row.
#pragma once
#include <string>

#include "console/commands.h"
#include "console/handlers.h"

// Splits commandLine for the command that line selects (nullptr: none):
// quietly for the commands that read their operands from the line itself.
const CommandRow* splitForCommand(const std::string& line);

// Split, then the handler of the row the line selects. Its status, failed
// also when the pod link failed while it ran, is returned and left in the
// command-failed flag. A line no row takes reports error 80h and fails
// unless an earlier command of the same line succeeded (lineSoFar Done):
// it then does nothing.
Status dispatchCommand(Status lineSoFar = Status::Failed);

// The one writer of the command-failed flag: the outcome of the command or
// line that has just ended. Returns status.
Status recordOutcome(Status status);
