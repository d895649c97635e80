// HELP shows a topic of the help file, with the index of topics from the
// command table; MEMORY the summary of the memory commands.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "console/commands.h"
#include "console/errors.h"
#include "console/file_test.h"
#include "console/handlers.h"
#include "console/help_file.h"
#include "console/output.h"
#include "console/params.h"
#include "console/state.h"
#include "platform/files.h"
#include "platform/safe_files.h"
#include "platform/screen.h"

namespace {

// Written to the screen exactly as stored, with no padding added, so all rows must keep the same
// width for the columns to line up.
const char* const kMemoryBox[] = {
    "   \xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB",
    "   \xBA   MEMORY COMMANDS                                              \xBA",
    "   \xC7\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB6",
    "   \xBA IBYTE (int.data)  \xB3             \xB3               \xB3              \xBA",
    "   \xBA PBYTE (ext.data ) \xB3  location   \xB3  TO location  \xB3              \xBA",
    "   \xBA XBYTE (ext.data ) \xB3             \xB3  LENGTH n     \xB3  = value     \xBA",
    "   \xBA FILL  (code)      \xB3             \xB3               \xB3              \xBA",
    "   \xC7\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB6",
    "   \xBA CDUMP (code dump) \xB3  location   \xB3  TO location  \xB3              \xBA",
    "   \xBA DDUMP (data dump) \xB3             \xB3  LENGTH n     \xB3              \xBA",
    "   \xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCF\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCF\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCF\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC",
};

const char kPlainRule[] = "   |----------------------------------------------------------------|";
// The log's counterpart of the box, in plain characters. A change to the wording of one table has
// to be made in the other as well.
const char* const kMemoryPlain[] = {
    kPlainRule,
    "   |   MEMORY COMMANDS                                              |",
    kPlainRule,
    "   | IBYTE (int.data)  |             |               |              |",
    "   | PBYTE (ext.data ) |  location   |  TO location  |  = value     |",
    "   | XBYTE (ext.data ) |             |  LENGTH n     |  = value     |",
    "   | FILL  (code)      |             |               |              |",
    kPlainRule,
    "   | CDUMP (code dump) |  location   |  TO location  |              |",
    "   | DDUMP (data dump) |             |  LENGTH n     |              |",
    kPlainRule,
};

std::vector<std::string> helpFileDirectories;

// The current directory's help file as always, else the first one of the
// other places; when there is none, the file test reports the missing file
// of the current directory.
FILE* openHelpFile() {
  std::vector<platform::DirectoryEntry> found;
  if (platform::findFiles("HELP.TXT", found) != platform::FindResult::Found) {
    for (const std::string& directory : helpFileDirectories) {
      std::string path = directory + "/HELP.TXT";
      if (FILE* file = platform::openRegularFile(path, "r")) return file;
    }
  }
  return openTextFile("HELP.TXT");
}

// A line of two or more blanks does not end a topic, so it can serve as a gap inside the text.
bool isTopicEnd(const std::string& line) { return line.empty() || line == " " || line == "END"; }

// A line of the help file that is only this word stands for the index of
// topics, made from the command table: the word, then the topics of the
// index's first line; its other lines under the first.
constexpr std::string_view kIndexWord = "Topics:";

void writeHelpIndex() {
  std::string line(kIndexWord);
  for (const char* topic : helpIndex()) {
    if (!topic) {
      writeLine(line);
      line.assign(kIndexWord.size(), ' ');
      continue;
    }
    line += ' ';
    line += topic;
  }
}

void writeTopicLine(const std::string& line) {
  if (line == kIndexWord) {
    writeHelpIndex();
  } else {
    writeLine(line);
  }
}

// The topic's lines, on the screen also while screen output is off; false
// when the topic is not found.
bool showHelpTopic() {
  ScreenOutputScope screenOn(true);
  std::string topic = commandParameters.extraWord.empty() ? "HELP" : commandParameters.extraWord;
  if (topic.size() <= 9) {
    std::string key = topic;
    key.resize(10, ' ');
    for (char c : topic) key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (FILE* file = openHelpFile()) {
      setColour(kLabelColour);
      std::string line;
      while (readTextLine(file, line) && line != "END") {
        if (line.compare(0, key.size(), key) != 0) continue;
        while (readTextLine(file, line) && !isTopicEnd(line)) writeTopicLine(line);
        fclose(file);
        return true;
      }
      fclose(file);
    }
  }
  return false;
}

}  // namespace

void setHelpFileDirectories(std::vector<std::string> directories) { helpFileDirectories = std::move(directories); }

Status handleHelp(const CommandRow&) {
  setColour(kLabelColour);
  if (!showHelpTopic()) return fail(Error::Syntax);
  return Status::Done;
}

Status handleMemory(const CommandRow&) {
  // The box goes to the screen; the log gets the plain form.
  if (screenOutput) {
    setColour(kAccentColour);
    for (const char* line : kMemoryBox) {
      platform::screenWrite(line);
      platform::screenNewLine();
    }
  }
  for (const char* line : kMemoryPlain) writeLogLine(line);
  return Status::Done;
}
