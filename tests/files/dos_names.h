// The test's work directory as a user would type it: a drive prefix,
// backslashes, upper case.
#pragma once
#include <algorithm>
#include <cctype>
#include <string>

#include "support/session.h"

namespace files_test {

inline std::string dosWorkDirectory(const std::string& drive = "A:") {
  std::string name = drive + korvel_test::workDirectory();
  std::replace(name.begin(), name.end(), '/', '\\');
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

}  // namespace files_test
