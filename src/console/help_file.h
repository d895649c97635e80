// Where HELP finds its help file: HELP.TXT in the current directory first,
// then in each directory named here, in order (beside the program, then
// where it is installed). The program names them at start; a session
// without them (the tests') looks in the current directory alone.
#pragma once
#include <string>
#include <vector>

void setHelpFileDirectories(std::vector<std::string> directories);
