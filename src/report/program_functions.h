// The functions of the loaded program, as its symbols give them, for the
// profile's ranking by function. Empty while no program symbols are loaded.
#pragma once
#include <vector>

#include "report/profile_report.h"

std::vector<CodeRange> programFunctions();
