// Writing a report file of a run (coverage tracefile, listing, waveform):
// the host path for the name typed, and a whole text written so that a
// failure leaves no half-written file behind.
#pragma once
#include <string>

#include "console/errors.h"
#include "platform/safe_files.h"

// The host path of the name, or empty with problem set when no file can be
// made under that name.
std::string reportPath(const std::string& dosName, std::string& problem);

// The host path made absolute, as the tracefile names its source files.
std::string absoluteHostPath(const std::string& hostPath);

// Writes text to the file at hostPath; on failure false, with the reason in
// problem, and the file as it was before.
bool writeReportFile(const std::string& hostPath, const std::string& text, std::string& problem);
// Begins the replacement of the file at hostPath (see platform/safe_files.h);
// false with the reason in problem when it cannot.
bool beginReportFile(platform::FileReplacement& file, const std::string& hostPath, std::string& problem);

// "Cannot write NAME: reason", then the file error: what a command prints
// when its file cannot be written (the counts of the run stay);
// Status::Failed.
Status reportUnwritableFile(const std::string& dosName, const std::string& problem);
