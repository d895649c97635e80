// The history's forms of STEP and GO (handleGo hands them over).
#pragma once
#include "console/errors.h"

Status stepBack();  // STEP BACK [n]
Status goBack();    // GO BACK
