/*
 * Turns a code address into a file name and line number, and that into printed text. sourcePlaceAt
 * asks the symbol store, sourceFilePath finds the file on the host, readSourceFile loads it whole,
 * and writeSourceLineAt joins these steps. Nothing is kept between calls, so each one searches and
 * reads the disk again.
 */
#include "program/source_text.h"

#include <filesystem>
#include <fstream>

#include "console/output.h"
#include "console/state.h"
#include "platform/files.h"
#include "program/program_symbols.h"

bool sourceAfterRun = false;

namespace {

// A source file larger than this is no C file of an 8051 program.
constexpr uintmax_t kLargestSourceFile = 16u << 20;

bool isReadableFile(const std::filesystem::path& path) {
  std::error_code error;
  // On failure file_size returns the largest uintmax_t, so the size test turns the file down as
  // well.
  return std::filesystem::is_regular_file(path, error) && std::filesystem::file_size(path, error) <= kLargestSourceFile &&
         !error;
}

}  // namespace

void resetSourceView() { sourceAfterRun = false; }

std::optional<std::string> sourceFilePath(const std::string& recordName) {
  namespace fs = std::filesystem;
  fs::path named(recordName);
  fs::path beside = fs::path(platform::hostPath(programSymbols.origin)).parent_path();
  // With the debug file in "out", "src/prog.c" is tried as "out/src/prog.c", "out/prog.c" and
  // "src/prog.c". An absolute name replaces the directory when joined, so it is tried as it stands
  // first.
  const fs::path candidates[] = {beside / named, beside / named.filename(), named};
  for (const fs::path& path : candidates)
    if (isReadableFile(path)) return path.string();
  return std::nullopt;
}

std::optional<std::vector<std::string>> readSourceFile(const std::string& recordName) {
  const std::optional<std::string> path = sourceFilePath(recordName);
  if (!path) return std::nullopt;
  std::ifstream file(*path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) {
    // Binary mode leaves the CR of a CR LF ending in the line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  return lines;
}

std::optional<SourcePlace> sourcePlaceAt(uint16_t address) {
  if (const SourceLine* line = sourceLineAt(address)) return SourcePlace{sourceFileName(*line), line->line};
  if (const AsmLine* line = asmLineHolding(address)) return SourcePlace{asmFileName(*line), line->line};
  return std::nullopt;
}

void writeSourceLineAt(uint16_t address) {
  std::optional<SourcePlace> place = sourcePlaceAt(address);
  if (!place) return;
  std::string where = place->file + ":" + std::to_string(place->line);
  std::optional<std::vector<std::string>> text = readSourceFile(place->file);
  setColour(kLabelColour);
  // Line numbers count from 1, so 0 or a number past the end must not reach the index below.
  if (!text || place->line == 0 || place->line > text->size()) {
    writeText(where);
    setColour(kNormalColour);
    writeLine(text ? " (beyond the end of the source file)" : " (source file not found)");
    return;
  }
  writeText(where + ":");
  setColour(kNormalColour);
  std::string content = (*text)[place->line - 1];
  for (char& c : content)
    if (c == '\t') c = ' ';
  size_t first = content.find_first_not_of(' ');
  content.erase(0, first == std::string::npos ? content.size() : first);
  std::string shown = " " + content;
  // The row stays within 79 columns: "prog.c:14" takes 9 and its colon 1, leaving 69. Comparing
  // first keeps the unsigned subtraction from wrapping on a long name.
  size_t room = 79 > where.size() + 1 ? 79 - where.size() - 1 : 0;
  if (shown.size() > room) shown.resize(room);
  writeLine(shown);
}
