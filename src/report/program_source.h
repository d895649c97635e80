// The map from the loaded program's code to its C source, for the coverage
// tracefile: the lines and functions of each source file with their code
// addresses. Empty while no line table is loaded.
#pragma once
#include <vector>

#include "report/lcov.h"

std::vector<SourceFileCode> programSourceFiles();
