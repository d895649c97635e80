// Whole sessions run in-process on the virtual screen, keyboard and clock.
#pragma once
#include <string>
#include <string_view>

namespace korvel_test {

// A clean system on the virtual back end, in a fresh empty working
// directory, with line input (as in batch mode): resetDefaults and the
// start-up step have run, and their output has been taken.
void startSession();
// Also brings the system back to its start state; for tests that call
// handlers or engines directly.
inline void resetSystem() { startSession(); }
// Queues the lines (each ended by a line feed) and runs the main loop until
// the input is used up; returns the plain text the screen showed, one line
// per row, the echoed prompts and command lines included.
std::string run(std::string_view lines);
// Like run, without the main loop's echo lines: only what the commands
// printed.
std::string output(std::string_view lines);
// Like output, while no file may grow past maxFileBytes (as on a full
// disk): writes beyond it fail instead of raising SIGXFSZ.
std::string outputWithFileSizeLimit(std::string_view lines, unsigned long maxFileBytes);
// The working directory of the current session.
const std::string& workDirectory();
// A new empty directory korvel-<purpose>-XXXXXX under TMPDIR (or /tmp), for
// a test that needs one apart from the session's; empty when none could be
// made. The caller removes it.
std::string scratchDirectory(const std::string& purpose);
// Reads a whole file.
std::string readFile(const std::string& path);
void writeFile(const std::string& path, std::string_view content);

}  // namespace korvel_test
