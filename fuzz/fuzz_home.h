// The directory a fuzz target of a session or a file works in: made once
// under TMPDIR, emptied before every input, and the only place the inputs
// may write to (a session may name any file: CHDIR /, PUT ..\X, SAVE A:\...).
// Linking this file gives the target its LLVMFuzzerInitialize, which makes
// the directory.
#pragma once

namespace fuzz {

// Back in the directory with nothing left in it from the last input, on a
// clean system of the virtual back end that reads lines whole as in batch
// mode; a command that polls the keys without end gets an ESC.
void startInput();

}  // namespace fuzz
