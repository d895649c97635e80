#include "report/report_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "console/errors.h"
#include "console/file_test.h"
#include "console/output.h"
#include "console/state.h"
#include "console/tokens.h"
#include "platform/files.h"

namespace {

// The reason of a write refused while the start-up script runs.
constexpr char kOutsideProblem[] = "KORVEL.INI writes only inside its own directory";

}  // namespace

std::string reportPath(const std::string& dosName, std::string& problem) {
  // A name the line's length limit cut short is not the name typed.
  if (commandLineCut && endsWith(commandLine, dosName)) {
    problem = "the name was cut short by the line's length";
    return "";
  }
  std::string path = platform::newFilePath(dosName);
  if (path.empty()) problem = "not a name a file can have";
  return path;
}

std::string absoluteHostPath(const std::string& hostPath) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(hostPath, error);
  return error ? hostPath : absolute.lexically_normal().string();
}

bool writeReportFile(const std::string& hostPath, const std::string& text, std::string& problem) {
  platform::FileReplacement file;
  if (!beginReportFile(file, hostPath, problem)) return false;
  std::fwrite(text.data(), 1, text.size(), file.file());
  if (file.commit()) return true;
  problem = file.problem();
  return false;
}

bool beginReportFile(platform::FileReplacement& file, const std::string& hostPath, std::string& problem) {
  switch (file.begin(hostPath)) {
    case platform::WriteStart::Ready: return true;
    case platform::WriteStart::NotRegular: problem = "not a regular file"; return false;
    case platform::WriteStart::Outside: problem = kOutsideProblem; return false;
    case platform::WriteStart::Failed: problem = file.problem(); return false;
  }
  return false;
}

Status reportUnwritableFile(const std::string& dosName, const std::string& problem) {
  // The start-up script runs with the screen off: this one is shown all the
  // same, with the error that SAVE and PUT give there.
  if (problem == kOutsideProblem) {
    reportOutsideWrite(dosName);
    return Status::Failed;
  }
  setColour(kErrorColour);
  writeLine("Cannot write " + dosName + ": " + problem);
  setColour(kNormalColour);
  return fail(Error::FileNotFound);
}
