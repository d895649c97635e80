// ASM's own state between commands.
#pragma once

// The bare interactive forms start again from address 0 (resetDefaults).
void resetAsm();
