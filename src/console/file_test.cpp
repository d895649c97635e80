/*
 * Checks file names and opens files for commands, printing the error where a check fails, so a
 * caller that gets false or nullptr need not report again. Reading goes through the name check, a
 * directory search and then the open. Writing runs from beginFileWrite to commitFileWrite on the
 * same FileReplacement.
 */
#include "console/file_test.h"

#include <vector>

#include "console/errors.h"
#include "console/output.h"
#include "console/state.h"
#include "console/tokens.h"
#include "platform/files.h"

bool fileNameUsable(std::string_view name) {
  bool control = false;
  // The unsigned type keeps bytes from 80h up from comparing as negative and passing for control
  // characters.
  for (unsigned char c : name) control = control || c < 0x20 || c == 0x7F;
  bool cutShort = commandLineCut && !name.empty() && endsWith(commandLine, name);
  if (!control && !cutShort) return true;
  reportError(Error::FileNotFound);
  return false;
}

// Shown even while the screen is off: the start-up script runs unseen.
void reportOutsideWrite(const std::string& path) {
  reportError(Error::WriteOutsideStartDirectory);
  ScreenOutputScope screenOn(true);
  setColour(kErrorColour);
  writeLine("KORVEL.INI writes only inside its own directory, not to " + path);
  setColour(kNormalColour);
}

bool beginFileWrite(platform::FileReplacement& file, std::string_view name) {
  if (!fileNameUsable(name)) return false;
  std::string path = platform::newFilePath(name);
  platform::WriteStart start = file.begin(path);
  if (start == platform::WriteStart::Ready) return true;
  if (start == platform::WriteStart::Outside)
    reportOutsideWrite(path);
  else
    reportError(Error::FileNotFound);
  return false;
}

bool commitFileWrite(platform::FileReplacement& file) {
  if (file.commit()) return true;
  reportError(Error::FileNotFound);
  return false;
}

bool fileExists(std::string_view name) {
  if (!fileNameUsable(name)) return false;
  std::vector<platform::DirectoryEntry> found;
  platform::FindResult result = platform::findFiles(name, found);
  // An empty result for "*.*" counts as a missing directory, so the error is 31h instead of 30h.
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
  FILE* file = platform::openRegularFile(platform::hostPath(name), "r");
  if (!file) reportError(Error::FileNotFound);
  return file;
}

bool readTextLine(FILE* file, std::string& line) {
  line.clear();
  int c = fgetc(file);
  // Only an end of file before any character gives false; a last line without a line end is still
  // returned.
  if (c == EOF) return false;
  while (c != EOF && c != '\n') {
    line += static_cast<char>(c);
    c = fgetc(file);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

// Trims its own copy: "C:\SUB\A.HEX" is tested as "C:\SUB\*.*", and a bare "A.HEX" as "*.*".
bool directoryOfNameExists(std::string name) {
  while (!name.empty() && name.back() != ':' && name.back() != '\\') name.pop_back();
  return fileExists(name + "*.*");
}
