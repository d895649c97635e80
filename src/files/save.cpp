// SAVE writes a range of code memory as an object file that LOAD reads
// back: a module header, a scope definition, content records of up to 101
// bytes and a module end; or, for a name ending in .HEX or .IHX, as Intel
// HEX: data records of 16 bytes and an end of file record.
#include <cstdio>
#include <string>

#include "console/errors.h"
#include "console/file_test.h"
#include "console/handlers.h"
#include "console/output.h"
#include "console/params.h"
#include "console/state.h"
#include "files/intel_hex.h"
#include "files/object_format.h"
#include "platform/screen.h"
#include "target/access.h"

namespace {

constexpr uint16_t kChunkBytes = 100;
constexpr uint8_t kHexChunkBytes = 16;
constexpr char kScopeName[] = "KORVELS";

bool writeRecord(FILE* file, uint8_t type, const uint8_t* body, size_t bodySize) {
  uint16_t length = static_cast<uint16_t>(bodySize + 1);
  uint8_t head[3] = {type, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8)};
  uint8_t sum = static_cast<uint8_t>(head[0] + head[1] + head[2]);
  for (size_t i = 0; i < bodySize; ++i) sum = static_cast<uint8_t>(sum + body[i]);
  uint8_t checksum = recordChecksum(sum);
  return std::fwrite(head, 1, 3, file) == 3 && std::fwrite(body, 1, bodySize, file) == bodySize &&
         std::fwrite(&checksum, 1, 1, file) == 1;
}

bool writeNamedRecord(FILE* file, uint8_t type, std::string_view prefix, std::string_view name,
                      std::string_view suffix) {
  std::string body(prefix);
  body += static_cast<char>(name.size());
  body += name;
  body += suffix;
  return writeRecord(file, type, reinterpret_cast<const uint8_t*>(body.data()), body.size());
}

// Content records from first to last, each read through the access
// operations. ESC ends the save after the chunk in progress.
bool writeContent(FILE* file, uint16_t first, uint16_t last) {
  setAccessAddress(first);
  uint16_t position = first;
  for (;;) {
    uint16_t remaining = static_cast<uint16_t>(last - position);
    // A rest of up to 101 bytes goes into one record rather than leaving a
    // record of one byte behind.
    bool lastChunk = remaining <= kChunkBytes;
    uint16_t count = lastChunk ? static_cast<uint16_t>(remaining + 1) : kChunkBytes;
    if (escapePressed()) lastChunk = true;
    // Segment id 0 (absolute), the offset, the bytes.
    uint8_t body[3 + kChunkBytes + 1] = {0x00, static_cast<uint8_t>(position),
                                         static_cast<uint8_t>(position >> 8)};
    for (uint16_t i = 0; i < count; ++i) body[3 + i] = readCodeNext();
    if (!writeRecord(file, kContentRecord, body, 3u + count)) return false;
    position = static_cast<uint16_t>(position + count);
    if (lastChunk) return true;
  }
}

// Data records of 16 bytes from first to last, then the end of file
// record. ESC ends the save after the record in progress, as for an object
// file.
bool writeHexFile(FILE* file, uint16_t first, uint16_t last) {
  setAccessAddress(first);
  uint16_t position = first;
  for (;;) {
    uint16_t remaining = static_cast<uint16_t>(last - position);
    bool lastChunk = remaining < kHexChunkBytes;
    uint8_t count = lastChunk ? static_cast<uint8_t>(remaining + 1) : kHexChunkBytes;
    if (escapePressed()) lastChunk = true;
    uint8_t data[kHexChunkBytes];
    for (uint8_t i = 0; i < count; ++i) data[i] = readCodeNext();
    std::string line = formatHexRecord(kHexData, position, data, count) + "\n";
    if (std::fwrite(line.data(), 1, line.size(), file) != line.size()) return false;
    position = static_cast<uint16_t>(position + count);
    if (lastChunk) break;
  }
  std::string end = formatHexRecord(kHexEndOfFile, 0, nullptr, 0) + "\n";
  return std::fwrite(end.data(), 1, end.size(), file) == end.size();
}

bool namesHexFile(std::string_view name) {
  std::string tail(name.substr(name.size() < 4 ? 0 : name.size() - 4));
  for (char& c : tail)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return tail == ".HEX" || tail == ".IHX";
}

bool writeObjectFile(FILE* file, const std::string& name) {
  return writeNamedRecord(file, kModuleHeaderRecord, "", name, std::string_view("\xFF\x00", 2)) &&
         writeNamedRecord(file, kScopeDefinitionRecord, std::string_view("\x00", 1), kScopeName, "") &&
         writeContent(file, commandParameters.firstAddress, commandParameters.secondAddress) &&
         writeNamedRecord(file, kModuleEndRecord, "", name, std::string_view("\x00\x00\x01\x00", 4));
}

}  // namespace

Status handleSave(const CommandRow&) {
  // The split has reported the line as malformed: its words are no name and
  // range to write (SAVE P.OBJ 100 TO 200 would take TO as the file name).
  if (commandParameters.splitFailed) return Status::Failed;
  // A progress notice: the screen only, and the next line takes its row.
  if (screenOutput) {
    setColour(kLabelColour);
    platform::screenWrite("Please, wait...");
    platform::screenGotoXY(1, platform::screenRow());
  }
  const std::string& name = commandParameters.extraWord;
  if (name.empty()) return fail(Error::Syntax);
  platform::FileReplacement replacement;
  if (!beginFileWrite(replacement, name)) return Status::Failed;
  FILE* file = replacement.file();
  bool written = namesHexFile(name)
                     ? writeHexFile(file, commandParameters.firstAddress, commandParameters.secondAddress)
                     : writeObjectFile(file, name);
  // A file that could not be written in full is no object file: it never
  // takes the old file's place.
  if (!written) {
    replacement.abandon();
    return fail(Error::FileNotFound);
  }
  return commitFileWrite(replacement) ? Status::Done : Status::Failed;
}
