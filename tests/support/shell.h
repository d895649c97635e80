// Running shell commands from tests: the real binary behind a pipe, tmux.
#pragma once
#include <string>

namespace korvel_test {

// Runs a shell command; returns its standard output, and its exit status in
// status (-1 when it did not exit normally).
std::string runCommand(const std::string& command, int* status = nullptr);
// The text as one single-quoted shell word.
std::string shellQuote(const std::string& text);
// Runs the real binary in batch mode in directory, its standard input the
// file input.txt written there with input; returns its standard output.
// COM1 names no device, so the serial line is silent whatever the host has.
std::string runBatchIn(const std::string& directory, const std::string& input, int* status = nullptr);
bool haveTmux();

}  // namespace korvel_test
