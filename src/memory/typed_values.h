// XBYTE and FILL take their values from the command-line split, which keeps
// numbers only: a quoted text or a nested display among the values would
// reach them as a word and be written as 00h.
#pragma once

// Reports error 80h and marks the command as failed when a word stands among
// the values; true then, and the caller writes nothing.
bool refuseWordsAmongValues();
