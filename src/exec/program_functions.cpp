#include "exec/program_functions.h"

// No program symbols are read yet: no functions to rank.
std::vector<CodeRange> programFunctions() { return {}; }
