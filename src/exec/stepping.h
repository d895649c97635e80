// The stepping commands beside GO and STEP: STEP COUNT n, NEXT, FINISH and
// UNTIL. Each runs through the general loop with an end condition of its
// own and shows the run as GO does.
#pragma once
#include "console/errors.h"

// STEP COUNT n: n instructions from the PC (handleGo hands the form over).
Status stepCount();
// STEP LINE: to the start of the next C line, into calls.
Status stepLine();
