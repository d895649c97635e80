#include "report/program_source.h"

// No line table is read yet.
std::vector<SourceFileCode> programSourceFiles() { return {}; }
