#include "report/program_source.h"

#include <map>

#include "program/program_symbols.h"
#include "program/source_text.h"
#include "report/report_file.h"

std::vector<SourceFileCode> programSourceFiles() {
  const ProgramSymbols& symbols = programSymbols;
  std::vector<SourceFileCode> files(symbols.sourceFiles.size());
  std::vector<bool> used(files.size(), false);
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string& name = symbols.sourceFiles[i];
    const std::optional<std::string> found = sourceFilePath(name);
    files[i].path = absoluteHostPath(found ? *found : name);
  }
  // The line a function begins at: the first of the lines whose code starts
  // at its first instruction (its head, where the compiler gives one).
  // The branches go with the last line at an address, the one the code is
  // shown under.
  std::map<uint16_t, const SourceLine*> firstLineAt;
  const std::vector<SourceLine>& lines = symbols.sourceLines;
  for (size_t i = 0; i < lines.size(); ++i) {
    const SourceLine& line = lines[i];
    if (line.file >= files.size()) continue;
    const bool ownsCode = sourceLineAt(line.address) == &line;
    files[line.file].stretches.push_back({line.line, line.address, line.end, ownsCode});
    used[line.file] = true;
    const SourceLine*& first = firstLineAt[line.address];
    if (!first || (line.file == first->file && line.line < first->line)) first = &line;
  }
  for (const ProgramFunction& function : symbols.functions) {
    const auto head = firstLineAt.find(function.start);
    if (head == firstLineAt.end()) continue;  // no C lines: a library routine
    files[head->second->file].functions.push_back({function.name, head->second->line, function.start});
  }
  std::vector<SourceFileCode> withLines;
  for (size_t i = 0; i < files.size(); ++i)
    if (used[i]) withLines.push_back(std::move(files[i]));
  return withLines;
}
