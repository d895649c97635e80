// The dispatcher: the split, then the handler of the line's row.
#pragma once
#include <string>

#include "console/commands.h"
#include "console/handlers.h"

// Splits commandLine for the command that line selects (nullptr: none):
// quietly for the commands that read their operands from the line itself.
const CommandRow* splitForCommand(const std::string& line);

// Split, then the handler of the row the line selects, or error 80h. The
// handler's status becomes the command-failed flag here and only here.
void dispatchCommand();
