// The writes of XBYTE, FILL, IBYTE and the register set forms (ACC=, R3=,
// TIME= ...) take their addresses and values from the command-line split,
// which keeps numbers only and at most 33 of them: a quoted text or a nested
// display among the values would reach them as words and be written as 00h
// or as the numbers those words look like, values past the 33rd would be
// dropped, and after a split that failed the addresses and values are not
// the ones typed.
#pragma once

// Marks the command as failed when its arguments cannot be written as typed
// (error 80h for values the split does not hold as typed; a failed split
// has reported its own error); true then, and the caller does nothing.
bool refuseUnusableArguments();
