// The directory a fuzz target works in: made once under TMPDIR, emptied
// before every input, and the only place the inputs may write to (a
// session may name any file: CHDIR /, PUT ..\X, SAVE A:\...).
#pragma once
#include <string>

namespace fuzz {

// Makes the directory, goes there and confines every write to it; the
// serial line names no device. Called from LLVMFuzzerInitialize.
void makeHome();
// Back in the directory, with nothing left in it from the last input.
void enterEmptyHome();
// A clean system on the virtual back end, lines read whole as in batch
// mode; a command that polls the keys without end gets an ESC.
void startCleanSystem();
const std::string& homePath();

}  // namespace fuzz
