// LOAD and XLOAD of an Intel HEX file: data records are stored at the base
// address plus their offset; segment and linear address records move the
// base, which must stay within the 64 KB of the target; start address
// records are checked and read past; the end of file record ends the load.
// Errors keep the object file's rules: a wrong checksum is reported and
// the next records still load; a line that is no record, an address above
// 64 KB or a file without an end record ends the load with what was stored
// before it kept.
#include <cstdio>
#include <string>

#include "console/errors.h"
#include "files/intel_hex.h"
#include "files/object_reader.h"
#include "target/access.h"
#include "target/target.h"

namespace {

struct HexReader {
  FILE* file;
  const LoadSink& sink;
  LoadResult& result;
  size_t lineNumber = 0;
  uint32_t base = 0;
};

// The next line, without its line end; false at the end of the file. A
// line too long for any record is read to its end and kept too long.
bool readLine(HexReader& reader, std::string& line) {
  line.clear();
  int c = std::getc(reader.file);
  if (c == EOF) return false;
  ++reader.lineNumber;
  for (; c != EOF && c != '\n'; c = std::getc(reader.file))
    if (line.size() <= kHexLineLimit) line += static_cast<char>(c);
  return true;
}

// Which line is wrong and why: a problem for the result.
void reportAtLine(HexReader& reader, Error code, std::string why) {
  reader.result.note(reader.sink, code, reader.lineNumber, std::move(why));
}

std::string hexText(uint32_t value, int digits) {
  char text[12];
  std::snprintf(text, sizeof text, "%0*XH", digits, static_cast<unsigned>(value));
  return text;
}

// False when the record ends the load (its error reported).
bool storeData(HexReader& reader, const HexRecord& record) {
  uint32_t first = reader.base + record.offset;
  if (record.count > 0 && first + record.count - 1 > 0xFFFF) {
    reportAtLine(reader, Error::NotAnObjectFile, "data at " + hexText(first + record.count - 1, 5) + ", above the 64 KB of the target");
    return false;
  }
  target.accessAddress = static_cast<uint16_t>(first);
  for (uint8_t i = 0; i < record.count; ++i) reader.sink.store(record.data[i]);
  return true;
}

// Address records carry two bytes, start address records four.
bool lengthFits(HexReader& reader, const HexRecord& record, uint8_t wanted) {
  if (record.count == wanted) return true;
  reportAtLine(reader, Error::NotAnObjectFile, "a type " + hexText(record.type, 2) + " record of " +
                                 std::to_string(record.count) + " bytes, not " + std::to_string(wanted));
  return false;
}

enum class Step { Next, End, Stop };

Step handleRecord(HexReader& reader, const HexRecord& record) {
  uint16_t value = static_cast<uint16_t>(record.data[0] << 8 | record.data[1]);
  switch (record.type) {
    case kHexData: return storeData(reader, record) ? Step::Next : Step::Stop;
    case kHexEndOfFile: return Step::End;
    case kHexSegmentAddress:
      if (!lengthFits(reader, record, 2)) return Step::Stop;
      reader.base = static_cast<uint32_t>(value) << 4;
      return Step::Next;
    case kHexLinearAddress:
      if (!lengthFits(reader, record, 2)) return Step::Stop;
      if (value != 0) {
        reportAtLine(reader, Error::NotAnObjectFile, "a linear base of " + hexText(static_cast<uint32_t>(value) << 16, 8) +
                                       ", above the 64 KB of the target");
        return Step::Stop;
      }
      reader.base = 0;
      return Step::Next;
    case kHexStartSegment:
    case kHexStartLinear: return lengthFits(reader, record, 4) ? Step::Next : Step::Stop;
    default:
      reportAtLine(reader, Error::NotAnObjectFile, "record type " + hexText(record.type, 2) + " is no Intel HEX type");
      return Step::Stop;
  }
}

}  // namespace

void loadHexRecords(FILE* file, const LoadSink& sink, LoadResult& result) {
  HexReader reader{file, sink, result};
  std::string line, why;
  HexRecord record;
  while (readLine(reader, line)) {
    HexLineKind kind = parseHexLine(line, record, why);
    if (kind == HexLineKind::Blank) continue;
    if (kind == HexLineKind::Malformed) {
      reportAtLine(reader, Error::NotAnObjectFile, why);
      return;
    }
    // As in an object file, the record's bytes are stored all the same.
    bool checksumWrong = record.checksum != record.expected;
    Step step = handleRecord(reader, record);
    if (checksumWrong)
      reportAtLine(reader, Error::RecordChecksum, "checksum " + hexText(record.checksum, 2) + ", the record needs " +
                                     hexText(record.expected, 2));
    if (step != Step::Next) return;
  }
  // The file as a whole is wrong: no line number.
  result.note(sink, Error::NotAnObjectFile, 0, std::ferror(file) ? "cannot be read on" : "no end of file record");
}
