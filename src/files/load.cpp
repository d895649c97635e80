// LOAD and XLOAD: the object-file reader (files/object_reader.h) stores the
// file's bytes, and the command shows the notice, the progress and the
// problems on the loader's line; a debug file goes to the program symbols.
// LOADD copies a raw file into the model's external data memory.
#include <cstdio>
#include <string>

#include "console/errors.h"
#include "console/file_test.h"
#include "console/handlers.h"
#include "console/output.h"
#include "console/params.h"
#include "console/state.h"
#include "console/tokens.h"
#include "files/debug_file.h"
#include "files/loader.h"
#include "platform/screen.h"
#include "target/target.h"

namespace {

// Column of the progress address on the loader's line.
constexpr int kProgressColumn = 40;

// The compiler's debug file is text that opens with a record letter and a
// colon; no object file does.
bool opensAsDebugFile(std::string_view name) {
  FILE* file = openByteFile(name);
  if (!file) return false;
  char head[2];
  size_t count = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  return looksLikeDebugFile(head, count);
}

// The address a load has reached, on the loader's line.
void showLoadProgress(uint16_t nextAddress) {
  if (!screenOutput) return;
  setColour(kLabelColour);
  platform::screenGotoXY(kProgressColumn, platform::screenRow());
  platform::screenWrite(hexWordText(nextAddress) + " ");
}

// The file being loaded, and whether the loader's line is still open: the
// first problem ends it (in the log as on the screen).
std::string loadingName;
bool loaderLineOpen = true;

// Progress shown after a problem stands on a row the log knows nothing of.
void endScreenRow() {
  if (screenOutput && platform::screenColumn() != 1) platform::screenNewLine();
}

// A problem where the load has got to: the reader's reason, if it gives
// one, on a line of its own (after the loader's line, or the row the
// progress went on to), then the error.
void showLoadProblem(const LoadProblem& problem) {
  if (!problem.why.empty()) {
    if (loaderLineOpen)
      endLine();
    else
      endScreenRow();
    setColour(kNormalColour);
    writeLine(loadingName + (problem.line ? " line " + std::to_string(problem.line) : std::string()) + ": " +
              problem.why);
  }
  reportError(problem.error);
  loaderLineOpen = false;
}

}  // namespace

void loadFile(std::string_view name, LoadTarget memory) {
  if (!fileExists(name)) return;
  if (opensAsDebugFile(name)) {
    readDebugFile(name);
    return;
  }
  // The command's line: the notice, then the address the load has reached
  // (the screen only), and the problems where they were met.
  setColour(kLabelColour);
  writeText(memory == LoadTarget::Code ? "Please, wait...   Load code segment:"
                                       : "Please, wait...   Load data segment:");
  loadingName = name;
  loaderLineOpen = true;
  loadObjectFile(name, LoadSink{memory, showLoadProgress, showLoadProblem});
  // The line ends here, so that the next prompt (and the log's next line)
  // starts on a line of its own. A problem has ended it already: ending it
  // again would leave an empty line in the log.
  if (loaderLineOpen)
    endLine();
  else
    endScreenRow();
  // The compiler's symbols describe the program in code memory.
  if (memory == LoadTarget::Code) readDebugFileBeside(name);
}

// LOAD and XLOAD: the row tells code memory from external data memory.
Status handleLoad(const CommandRow& row) {
  const std::string& name = commandParameters.extraWord;
  // A name made only of hex digits was taken as a number: there is no name.
  if (name.empty()) {
    reportError(Error::FileNotFound);
    return Status::Done;
  }
  loadFile(name, row.word[0] == 'X' ? LoadTarget::Data : LoadTarget::Code);
  return Status::Done;
}

namespace {

// LOADD's operands from the line text: the first word after the command
// word is the file name, the rest after it and one blank is the range.
bool splitLoaddLine(std::string& name, std::string& range) {
  size_t start = commandLine.find(' ');
  if (start == std::string::npos) return false;
  start = commandLine.find_first_not_of(' ', start);
  if (start == std::string::npos) return false;
  size_t end = commandLine.find(' ', start);
  name = commandLine.substr(start, end == std::string::npos ? std::string::npos : end - start);
  range = end == std::string::npos ? "" : removeBlanks(std::string_view(commandLine).substr(end + 1));
  return true;
}

// The range as first and last address; false (with the error reported)
// when it cannot be read: the command fails.
bool readLoaddRange(const std::string& range, uint16_t& first, int& last) {
  // Without a range the whole of memory above address 0 would be taken:
  // the line is refused rather than guessed at.
  if (range.empty()) {
    reportError(Error::Syntax);
    return false;
  }
  Location location;
  if (!readLocation(range, location)) return false;
  first = location.first;
  switch (location.form) {
    case RangeForm::To: last = location.second; return true;
    case RangeForm::Length: return lengthRangeEnd(location.first, location.second, last);
    case RangeForm::Single: last = 0xFFFF; return true;
  }
  return true;
}

// Copies the file byte for byte from the first address upward, up to the
// last address or the end of the file, whichever comes first.
Status loadRawFile() {
  std::string name, range;
  if (!splitLoaddLine(name, range)) return fail(Error::Syntax);
  if (!fileNameUsable(name)) return Status::Failed;
  FILE* file = openByteFile(name);
  if (!file) return fail(Error::FileNotFound);
  uint16_t first = 0;
  int last = 0;
  bool rangeRead = readLoaddRange(range, first, last);
  if (rangeRead) {
    for (int address = first; address <= last; ++address) {
      int c = std::getc(file);
      if (c == EOF) break;
      target.dataMemory[address] = static_cast<uint8_t>(c);
    }
  }
  std::fclose(file);
  return rangeRead ? Status::Done : Status::Failed;
}

}  // namespace

Status handleLoadd(const CommandRow&) { return loadRawFile(); }
