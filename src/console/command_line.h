// The Unix command line: korvel [options] [file].
#pragma once
#include <optional>
#include <string>

#include "console/start_options.h"

struct CommandLine {
  StartOptions options;
  std::string scriptFile;      // read in batch mode in place of standard input
  std::optional<int> exitNow;  // --help, --version or bad usage: the status to end with
};

// Reads the arguments; --help and --version print on standard output, bad
// usage a line and a hint on standard error.
CommandLine parseCommandLine(int argc, const char* const* argv);
