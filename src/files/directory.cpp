// DIR lists the files and directories that match a pattern, five to a
// line; CHDIR changes the current directory.
#include <algorithm>
#include <string>
#include <vector>

#include "console/errors.h"
#include "console/handlers.h"
#include "console/output.h"
#include "console/params.h"
#include "platform/files.h"
#include "platform/screen.h"

namespace {

constexpr size_t kEntryWidth = 16;
constexpr int kEntriesPerLine = 5;
constexpr size_t kRowWidth = platform::kScreenColumns;

std::string directoryPattern(std::string pattern) {
  if (pattern.empty()) return "*.*";
  if (pattern.back() == ':') pattern += '\\';
  if (pattern.back() == '\\') pattern += "*.*";
  return pattern;
}

// Five entries fill the row, and the screen has moved to the next one by
// itself; the line then ends in the log only, so no empty row is left.
void endListingLine() {
  writeLogLine("");
  if (screenOutput && platform::screenColumn() != 1) platform::screenNewLine();
}

}  // namespace

Status handleDir(const CommandRow&) {
  setColour(kNormalColour);
  std::vector<platform::DirectoryEntry> found;
  if (platform::findFiles(directoryPattern(commandParameters.extraWord), found, true) !=
      platform::FindResult::Found) {
    writeLine("0 files found");
    return Status::Done;
  }
  int shown = 0;
  size_t lineWidth = 0;
  for (const platform::DirectoryEntry& entry : found) {
    setColour(entry.isDirectory ? kHighlightColour : kNormalColour);
    std::string text = entry.name;
    // Host names may be longer than a column: they keep one blank after
    // them, but no blank runs past the row's end onto a row of its own.
    size_t width = std::max(kEntryWidth, text.size() + 1);
    if (lineWidth + width > kRowWidth && lineWidth + text.size() <= kRowWidth) width = kRowWidth - lineWidth;
    text.resize(width, ' ');
    writeText(text);
    // The column the screen is at: a name that reached the row's end has
    // moved it to the start of the next row.
    lineWidth = (lineWidth + width) % kRowWidth;
    if (++shown % kEntriesPerLine == 0) {
      endListingLine();
      lineWidth = 0;
    }
  }
  if (shown % kEntriesPerLine != 0) endListingLine();
  setColour(kNormalColour);
  return Status::Done;
}

Status handleChdir(const CommandRow&) {
  const std::string& path = commandParameters.extraWord;
  if (path.empty()) {
    reportError(Error::Syntax);
    return Status::Done;
  }
  setColour(kNormalColour);
  if (!platform::changeDirectory(path)) reportError(Error::DirectoryCommand);
  return Status::Done;
}
