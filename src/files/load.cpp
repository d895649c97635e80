// LOAD and XLOAD read an object file record by record and store the bytes
// of its content records; every other record is read past. LOADD copies a
// raw file into the model's external data memory.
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
#include "files/object_format.h"
#include "platform/files.h"
#include "platform/safe_files.h"
#include "platform/screen.h"
#include "target/access.h"

namespace {

// Column of the progress address on the loader's line.
constexpr int kProgressColumn = 40;

}  // namespace

void LoadSink::store(uint8_t value) const {
  if (memory == LoadTarget::Code)
    writeCodeNext(value);
  else
    writeDataNext(value);
  if (progress) progress(target.accessAddress);
}

void LoadResult::note(const LoadSink& sink, Error error, size_t line, std::string why) {
  problems.push_back(LoadProblem{error, line, std::move(why), target.accessAddress});
  if (sink.problem) sink.problem(problems.back());
}

namespace {

struct ObjectReader {
  FILE* file;
  uint8_t sum;         // of the current record's bytes read so far
  uint16_t bodyCount;  // body bytes read in the current record
  uint8_t lastByte;
  bool ended;          // a byte was wanted after the end of the file
};

// Past the end of the file the last byte is delivered again, so the counts
// still move and every loop over a record comes to its end.
uint8_t readObjectByte(ObjectReader& reader) {
  int c = reader.ended ? EOF : std::getc(reader.file);
  if (c == EOF)
    reader.ended = true;
  else
    reader.lastByte = static_cast<uint8_t>(c);
  reader.sum = static_cast<uint8_t>(reader.sum + reader.lastByte);
  ++reader.bodyCount;
  return reader.lastByte;
}

// A file of bytes to read: a regular file only. The host opens a directory
// as a file that reads nothing, and a FIFO would wait for a writer.
FILE* openByteFile(std::string_view name) { return platform::openRegularFile(platform::hostPath(name), "rb"); }


// The data bytes of a content record go from its offset upward. The
// segment id is not looked at: modules are expected to be absolute.
void loadContent(ObjectReader& reader, uint16_t length, const LoadSink& sink) {
  readObjectByte(reader);  // segment id
  uint8_t low = readObjectByte(reader);
  uint8_t high = readObjectByte(reader);
  // The write operations send the address to the pod when they need it.
  target.accessAddress = static_cast<uint16_t>(high << 8 | low);
  while (reader.bodyCount + 2 <= length) {
    uint8_t value = readObjectByte(reader);
    if (reader.ended) return;
    sink.store(value);
  }
}

// Symbols, scopes, debug items, segment definitions and fixups carry
// nothing the loader keeps. They are read past by the record length, since
// the entries of debug items come in several layouts (symbols, segments,
// line numbers) and an entry read in the wrong layout would run into the
// next record.
void skipBody(ObjectReader& reader, uint16_t length) {
  while (reader.bodyCount + 2 <= length && !reader.ended) readObjectByte(reader);
}

// An Intel HEX file opens with the colon of its first record (after blank
// lines, if any); an OMF-51 file with a record type byte, never a colon.
bool opensAsHexFile(FILE* file) {
  int c;
  do c = std::getc(file);
  while (c == '\n' || c == '\r' || c == ' ' || c == '\t');
  std::rewind(file);
  return c == ':';
}

void readRecords(ObjectReader& reader, const LoadSink& sink, LoadResult& result) {
  for (;;) {
    reader.sum = 0;
    uint8_t type = readObjectByte(reader);
    if (reader.ended) return;
    uint8_t lengthLow = readObjectByte(reader);
    uint8_t lengthHigh = readObjectByte(reader);
    uint16_t length = static_cast<uint16_t>(lengthHigh << 8 | lengthLow);
    reader.bodyCount = 0;
    if (type == kModuleEndRecord) return;
    if (type == kContentRecord)
      loadContent(reader, length, sink);
    else
      skipBody(reader, length);
    if (reader.ended) return;
    uint8_t expected = recordChecksum(reader.sum);
    uint8_t checksum = readObjectByte(reader);
    if (reader.ended) return;
    // The record's bytes are stored already; the next records still load.
    if (checksum != expected) result.note(sink, Error::RecordChecksum);
  }
}

}  // namespace

LoadResult loadObjectFile(std::string_view fileName, const LoadSink& sink) {
  LoadResult result;
  ObjectReader reader{openByteFile(fileName), 0, 0, 0, false};
  if (!reader.file) {
    // Found by the file test but not readable (a pattern, a directory, no
    // permission).
    result.note(sink, Error::FileNotFound);
    return result;
  }
  if (opensAsHexFile(reader.file))
    loadHexRecords(reader.file, sink, result);
  else
    readRecords(reader, sink, result);
  std::fclose(reader.file);
  if (reader.ended) result.note(sink, Error::NotAnObjectFile);
  return result;
}

namespace {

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
