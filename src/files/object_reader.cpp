// The object-file reader: an OMF-51 file record by record, storing the
// bytes of its content records (every other record is read past), or an
// Intel HEX file (hex_load.cpp), as the file's first byte tells. It prints
// nothing: the bytes go to the sink, and each problem to the sink and the
// result.
#include "files/object_reader.h"

#include <cstdio>
#include <string>

#include "files/object_format.h"
#include "platform/files.h"
#include "platform/safe_files.h"
#include "target/access.h"
#include "target/target.h"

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

// The host opens a directory as a file that reads nothing, and a FIFO
// would wait for a writer: a file of bytes is a regular file only.
FILE* openByteFile(std::string_view name) { return platform::openRegularFile(platform::hostPath(name), "rb"); }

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
