// What the command line asks of a session, and the exit status it ends
// with. With nothing asked the session is the plain interactive one.
#pragma once
#include <cstdint>
#include <string>

struct StartOptions {
  std::string programFile;  // loaded after korvel.ini, with its .cdb
  std::string chip;         // the chip model, selected after korvel.ini
  bool failOnError = false; // exit status 1 when an ERROR line was reported
  uint64_t maxCycles = 0;   // the run limit of one GO or STEP; 0: none
};

enum ExitStatus : int {
  kExitDone = 0,
  kExitErrorReported = 1,  // with --fail-on-error
  kExitUsage = 2,          // the command line could not be used
  kExitRunLimit = 3,       // with --max-cycles: a run stopped at the limit
};
