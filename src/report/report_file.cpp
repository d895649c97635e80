#include "report/report_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "console/errors.h"
#include "console/output.h"
#include "platform/files.h"

std::string reportPath(const std::string& dosName, std::string& problem) {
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
  // Into a file beside it, renamed over the old one only once all of it is
  // written.
  const std::string temporary = hostPath + ".korvel-tmp";
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) {
    problem = std::strerror(errno);
    return false;
  }
  bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  int error = written ? 0 : errno;
  if (std::fclose(file) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) {
    problem = std::strerror(error != 0 ? error : EIO);
    std::remove(temporary.c_str());
    return false;
  }
  if (std::rename(temporary.c_str(), hostPath.c_str()) != 0) {
    problem = std::strerror(errno);
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

Status reportUnwritableFile(const std::string& dosName, const std::string& problem) {
  setColour(kErrorColour);
  writeLine("Cannot write " + dosName + ": " + problem);
  setColour(kNormalColour);
  return fail(Error::FileNotFound);
}
