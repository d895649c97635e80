// The road of one command line to its handler.
#pragma once
#include <string>

#include "console/errors.h"

// Leading blanks removed, a..z upper-cased everywhere.
void normaliseLine(std::string& line);
// Symbol references, then the port-pin names P0.0..P3.7, in commandLine.
void expandAliases();
// The value list from the text after the first "=", running the commands
// named in it with the value list as their data sink; then dispatchCommand
// on the whole line. The line's status (also left in commandFailed).
Status executeLine();
