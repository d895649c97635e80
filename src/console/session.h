// Start-up, the main loop and shut-down.
#pragma once

#include "console/start_options.h"

// Every subsystem to its initial state, then the title screen.
void resetDefaults();
// The title screen (product name in block letters, figure, maker lines) and
// its wait of up to 3 seconds; V shows the build date.
void showAboutScreen();
// The one-line exit banner.
void showExitBanner();
// The start-up step: "Please, wait. Execute KORVEL.INI" and the start-up script.
void runStartupScript();
// Reads and executes command lines until EXIT or the end of the input.
void runMainLoop();
// Releases, closes the log, shows the exit banner.
void shutDown();
// The whole program on the current platform back end, as the command line
// asks; returns the exit status.
int runKorvel(const StartOptions& options = {});
