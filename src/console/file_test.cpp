#include "console/file_test.h"

#include <vector>

#include "console/errors.h"
#include "console/output.h"
#include "console/tokens.h"
#include "platform/files.h"

bool fileExists(std::string_view name) {
  std::vector<platform::DirectoryEntry> found;
  platform::FindResult result = platform::findFiles(name, found);
  if (result == platform::FindResult::NoDirectory ||
      (result == platform::FindResult::NoMatch && endsWith(name, "*.*"))) {
    reportError(Error::DirectoryNotFound);
    return false;
  }
  if (result == platform::FindResult::NoMatch) {
    reportError(Error::FileNotFound);
    return false;
  }
  return true;
}

FILE* openTextFile(std::string_view name) {
  if (!fileExists(name)) return nullptr;
  FILE* file = fopen(platform::hostPath(name).c_str(), "r");
  if (!file) reportError(Error::FileNotFound);
  return file;
}

bool readTextLine(FILE* file, std::string& line) {
  line.clear();
  int c = fgetc(file);
  if (c == EOF) return false;
  while (c != EOF && c != '\n') {
    line += static_cast<char>(c);
    c = fgetc(file);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

int readFileLines(FILE* file, std::string* store, int last, int capacity, size_t width, bool& leftOut) {
  std::string line;
  while (last < capacity && readTextLine(file, line) && !line.empty()) {
    if (line.size() > width) line.resize(width);
    store[++last] = line;
    writeLine(line);
  }
  leftOut = last == capacity && readTextLine(file, line) && !line.empty();
  return last;
}

bool directoryOfNameExists(std::string name) {
  while (!name.empty() && name.back() != ':' && name.back() != '\\') name.pop_back();
  return fileExists(name + "*.*");
}
