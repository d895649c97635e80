/*
 * Holds the one installed set of program symbols and answers questions about it: which function,
 * label, C line or assembler line belongs to an address, and which address belongs to a name.
 * Installing sorts functions and both line tables by address and then works out where each C line
 * ends. The binary searches depend on that order, so the set is replaced as a whole; variables are
 * not sorted and are searched one by one. Pointers and references handed out lead into the set and
 * do not outlive the next install or clear.
 */
#include "program/program_symbols.h"

#include <algorithm>
#include <cstdio>

#include "console/state.h"

ProgramSymbols programSymbols;

namespace {

// Folds ASCII letters only; other bytes must be equal.
bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// Of lines kept by address, the last that starts at or below address, or
// nullptr.
template <typename Line>
const Line* lastStartingBy(const std::vector<Line>& lines, uint16_t address) {
  // The search finds the first line above address, and the one before it is the answer. With
  // starts 10, 14, 14 and 20, address 15 gives the second 14.
  auto after = std::upper_bound(lines.begin(), lines.end(), address,
                                [](uint16_t a, const Line& line) { return a < line.address; });
  return after == lines.begin() ? nullptr : &*(after - 1);
}

// Each line's code runs up to the next line that starts above it, and never
// past the end of the function it starts in.
void fillLineEnds(ProgramSymbols& symbols) {
  std::vector<SourceLine>& lines = symbols.sourceLines;
  // Only moves forward, so the whole table is passed once even when many lines share an address.
  size_t next = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (next <= i) next = i + 1;
    while (next < lines.size() && lines[next].address == lines[i].address) ++next;
    const ProgramFunction* function = functionAt(lines[i].address);
    // The end is exclusive, while a function's end is its last byte. In a function from 0100 to
    // 010F, lines at 0100, 0100 and 0108 end at 0108, 0108 and 0110. A last line outside the
    // functions gets one byte.
    uint32_t end = next < lines.size() ? lines[next].address
                   : function          ? function->end + 1u
                                       : lines[i].address + 1u;
    if (function) end = std::min<uint32_t>(end, function->end + 1u);
    lines[i].end = end;
    symbols.lineStarts.set(lines[i].address);
  }
}

}  // namespace

const char* memorySpaceName(MemorySpace space) {
  switch (space) {
    case MemorySpace::Code: return "code";
    case MemorySpace::Data: return "data";
    case MemorySpace::Idata: return "idata";
    case MemorySpace::Xdata: return "xdata";
    case MemorySpace::Bit: return "bit";
    case MemorySpace::Sfr: return "sfr";
    case MemorySpace::SfrBit: return "sbit";
  }
  return "";
}

// File and module names alone do not count as loaded.
bool programSymbolsLoaded() {
  return !programSymbols.functions.empty() || !programSymbols.variables.empty() ||
         !programSymbols.sourceLines.empty() || !programSymbols.asmLines.empty();
}

void clearProgramSymbols() { programSymbols = ProgramSymbols{}; }

void installProgramSymbols(ProgramSymbols symbols) {
  // Stable, so records with equal addresses keep the order they came in, which decides the one a
  // lookup returns.
  std::stable_sort(symbols.functions.begin(), symbols.functions.end(),
                   [](const ProgramFunction& a, const ProgramFunction& b) { return a.start < b.start; });
  std::stable_sort(symbols.sourceLines.begin(), symbols.sourceLines.end(),
                   [](const SourceLine& a, const SourceLine& b) { return a.address < b.address; });
  std::stable_sort(symbols.asmLines.begin(), symbols.asmLines.end(),
                   [](const AsmLine& a, const AsmLine& b) { return a.address < b.address; });
  // fillLineEnds only adds marks, so any that came with the argument must go first.
  symbols.lineStarts.reset();
  // The function lookups of the line ends read the installed store.
  programSymbols = std::move(symbols);
  fillLineEnds(programSymbols);
}

const ProgramFunction* functionAt(uint16_t address) {
  const std::vector<ProgramFunction>& functions = programSymbols.functions;
  auto after = std::upper_bound(functions.begin(), functions.end(), address,
                                [](uint16_t a, const ProgramFunction& f) { return a < f.start; });
  // Functions do not overlap, but a nested range (a function inside the
  // bounds of one that was read wrongly) must not hide the inner one: look
  // back from the nearest start.
  for (auto it = after; it != functions.begin();) {
    --it;
    if (address <= it->end) return &*it;
    // At most five functions are tried, which keeps an address in a gap between functions cheap.
    if (after - it > 4) break;
  }
  return nullptr;
}

// Functions are in address order, so of several with the same name the lowest start wins.
const ProgramFunction* functionNamed(std::string_view name) {
  for (const ProgramFunction& function : programSymbols.functions)
    if (sameName(function.name, name)) return &function;
  return nullptr;
}

const ProgramVariable* variableNamed(std::string_view name) {
  // Globals, then file statics, then local statics.
  for (int pass = 0; pass < 3; ++pass) {
    for (const ProgramVariable& variable : programSymbols.variables) {
      // The function name is tested first because the reader marks locals as static too. A global
      // thus wins over a local of the same name that stands earlier in the list.
      int rank = !variable.function.empty() ? 2 : variable.isStatic ? 1 : 0;
      if (rank == pass && sameName(variable.name, name)) return &variable;
    }
  }
  return nullptr;
}

// A function hides a variable of the same name. The memory space is not returned, so the number
// need not be a code address.
std::optional<uint16_t> addressOfName(std::string_view name) {
  if (const ProgramFunction* function = functionNamed(name)) return function->start;
  if (const ProgramVariable* variable = variableNamed(name)) return variable->address;
  return std::nullopt;
}

const std::string* codeLabelAt(uint16_t address) {
  const std::vector<ProgramFunction>& functions = programSymbols.functions;
  // Only an exact start counts; an address inside a function has no label.
  auto found = std::lower_bound(functions.begin(), functions.end(), address,
                                [](const ProgramFunction& f, uint16_t a) { return f.start < a; });
  if (found != functions.end() && found->start == address) return &found->name;
  for (const ProgramVariable& variable : programSymbols.variables)
    if (variable.space == MemorySpace::Code && variable.address == address) return &variable.name;
  return nullptr;
}

std::string functionOffsetText(uint16_t address) {
  const ProgramFunction* function = functionAt(address);
  if (!function) return "";
  if (address == function->start) return function->name;
  // The longest offset, "+FFFF", takes six bytes with its terminator.
  char offset[8];
  std::snprintf(offset, sizeof offset, "+%X", static_cast<unsigned>(address - function->start));
  return function->name + offset;
}

std::string functionOffsetText(uint16_t address, size_t width) {
  std::string text = functionOffsetText(address);
  if (text.size() <= width) return text;
  // Text longer than width cannot be empty, so there is a function here. The search starts behind
  // its name, so that a '+' within the name is not taken for the offset.
  size_t plus = text.find('+', functionAt(address)->name.size());
  std::string offset = plus == std::string::npos ? "" : text.substr(plus);
  if (offset.size() >= width) return text.substr(0, width);
  // The name is shortened and the offset kept: "initialise+1A" in width 8 becomes "initi+1A".
  return text.substr(0, width - offset.size()) + offset;
}

std::string codeAddressName(uint16_t address) {
  if (const std::string* label = codeLabelAt(address)) return *label;
  return functionOffsetText(address);
}

const SourceLine* sourceLineAt(uint16_t address) {
  const SourceLine* line = lastStartingBy(programSymbols.sourceLines, address);
  // An address behind the line's end, such as one between two functions, belongs to no line.
  return line && address < line->end ? line : nullptr;
}

// One C line may have code in several places; each record gives a range of its own, in address
// order.
std::vector<AddressRange> addressesOfLine(std::string_view file, uint32_t line) {
  std::vector<AddressRange> ranges;
  for (const SourceLine& record : programSymbols.sourceLines)
    if (record.line == line && sameName(sourceFileName(record), file))
      ranges.push_back({record.address, record.end});
  return ranges;
}

const std::string& sourceFileName(const SourceLine& line) { return programSymbols.sourceFiles.at(line.file); }

const AsmLine* asmLineAt(uint16_t address) {
  const std::vector<AsmLine>& lines = programSymbols.asmLines;
  auto found = std::lower_bound(lines.begin(), lines.end(), address,
                                [](const AsmLine& l, uint16_t a) { return l.address < a; });
  return found != lines.end() && found->address == address ? &*found : nullptr;
}

// Two bytes on is as far as a three-byte instruction reaches. The actual length is not looked up,
// so a line at 0100 also answers for 0102 unless another starts between.
const AsmLine* asmLineHolding(uint16_t address) {
  const AsmLine* line = lastStartingBy(programSymbols.asmLines, address);
  return line && address - line->address <= 2 ? line : nullptr;
}

std::string asmFileName(const AsmLine& line) { return programSymbols.modules.at(line.module) + ".asm"; }
