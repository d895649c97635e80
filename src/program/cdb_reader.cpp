/*
 * Turns the text of an SDCC debug file into functions, variables and line tables. One pass over
 * the lines stores C and assembler line records at once and sets symbol records and linker
 * addresses aside, so a symbol and its address may come in either order. Functions are then
 * matched with their addresses, variables after them, and last the function ends are moved out to
 * their final byte. Functions go before variables because the keys collected for them keep the
 * same names out of the variables, and the ends go last because they need the starts of both.
 */
#include "program/cdb_reader.h"

#include <algorithm>
#include <map>
#include <vector>

namespace {

// A name of the records: its scope ("G" global, "F<module>" file static,
// "L<function>" or "L<module>.<function>" local) and the C name.
struct ScopedName {
  std::string scope;
  std::string name;
  // Level and block are not part of the key, so two locals of one name in different blocks of a
  // function share it. Name count in scope Lprog.main gives "Lprog.main$count".
  std::string key() const { return scope + "$" + name; }
};

// A symbol as its own record describes it, still without an address; that comes from a linker
// record with the same key.
struct SymbolRecord {
  ScopedName name;
  char space = 'Z';
  bool onStack = false;
  uint16_t size = 0;
  std::string module;
};

// The state of one read. The symbols are the caller's own, filled while reading, so readCdb has to
// empty them again when a record fails.
struct Reading {
  ProgramSymbols& symbols;
  std::string module;                            // of the last "M:" record
  std::vector<SymbolRecord> functionRecords;     // "F:"
  std::vector<SymbolRecord> symbolRecords;       // "S:"
  // A multimap, because several records may share a key; takeAddress hands each address out once.
  std::multimap<std::string, uint16_t> addresses;  // "L:" symbol addresses by key
  std::map<std::string, uint16_t> functionEnds;  // "L:X" by key
  // This map and the next give a name's position in symbols.sourceFiles and symbols.modules, and
  // must grow in step with those lists.
  std::map<std::string, uint16_t> fileIndex;
  std::map<std::string, uint16_t> moduleIndex;
};

// Keeps empty parts: "a$$b" gives three, and empty text gives one empty part. The result therefore
// has at least one element, which lets callers read the first without a check. The parts are views
// into text and must not outlive it.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

// Eight digits fill 32 bits exactly, so the sum cannot overflow. The limit itself is accepted. On
// false, value may already have been changed.
bool readHex(std::string_view text, uint32_t limit, uint32_t& value) {
  if (text.empty() || text.size() > 8) return false;
  value = 0;
  for (char c : text) {
    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) return false;
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  return value <= limit;
}

// Nine digits reach at most 999999999, which fits 32 bits, so no overflow check is needed in the
// loop.
bool readDecimal(std::string_view text, uint32_t& value) {
  if (text.empty() || text.size() > 9) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  return true;
}

// Scopes that pass are not empty, which scopeModule and scopeFunction rely on when they look at
// the first letter.
bool validScope(std::string_view scope) {
  return scope == "G" || (scope.size() > 1 && (scope[0] == 'F' || scope[0] == 'L'));
}

// The list's size before the insertion is the new name's index; a name already known keeps its old
// one. Modules come here from both "M:" and "A" records and so share one numbering.
uint16_t indexOf(std::map<std::string, uint16_t>& index, std::vector<std::string>& names, std::string_view name) {
  auto [it, added] = index.emplace(std::string(name), static_cast<uint16_t>(names.size()));
  if (added) names.emplace_back(name);
  return it->second;
}

// "scope$name$level$block(type),space,onstack,stack..." of "F:" and "S:".
std::optional<std::string> readSymbolRecord(std::string_view body, const std::string& module, SymbolRecord& record) {
  // For example "G$n$0_0$0({2}SI:S),E,0,0" gives scope G, name n, type "{2}SI:S", size 2, space E
  // and not on the stack.
  size_t open = body.find('(');
  if (open == std::string_view::npos) return "no type";
  std::vector<std::string_view> head = split(body.substr(0, open), '$');
  if (head.size() < 4 || !validScope(head[0]) || head[1].empty()) return "bad name";
  // A type may hold parentheses of its own, so the closing one is found by depth, not by the first
  // ')'.
  int depth = 0;
  size_t close = open;
  for (; close < body.size(); ++close) {
    if (body[close] == '(') ++depth;
    if (body[close] == ')' && --depth == 0) break;
  }
  if (close >= body.size()) return "unclosed type";
  std::string_view type = body.substr(open + 1, close - open - 1);
  record.size = 0;
  // The size stands in braces at the front of the type. A type without it keeps size 0, and one
  // above 65535 is held at 65535.
  if (type.size() > 2 && type[0] == '{') {
    size_t brace = type.find('}');
    uint32_t size = 0;
    if (brace == std::string_view::npos || !readDecimal(type.substr(1, brace - 1), size)) return "bad type size";
    record.size = static_cast<uint16_t>(std::min<uint32_t>(size, 0xFFFF));
  }
  std::string_view rest = body.substr(close + 1);
  if (rest.size() < 2 || rest[0] != ',') return "no memory space";
  std::vector<std::string_view> fields = split(rest.substr(1), ',');
  if (fields.size() < 3 || fields[0].size() != 1 || fields[0][0] < 'A' || fields[0][0] > 'Z') return "bad memory space";
  record.name = {std::string(head[0]), std::string(head[1])};
  record.space = fields[0][0];
  record.onStack = fields[1] != "0";
  record.module = module;
  return std::nullopt;
}

// "L:" records: "A$module$line:addr", "C$file$line$level$block:addr",
// "X<scope>$name...:addr" and "<scope>$name...:addr".
std::optional<std::string> readLinkerRecord(std::string_view body, Reading& reading) {
  // The address follows the last colon, so an earlier colon stays part of the names.
  size_t colon = body.rfind(':');
  uint32_t address = 0;
  if (colon == std::string_view::npos || !readHex(body.substr(colon + 1), 0xFFFF, address)) return "bad address";
  std::vector<std::string_view> parts = split(body.substr(0, colon), '$');
  if (parts.size() < 2) return "bad linker record";
  uint16_t at = static_cast<uint16_t>(address);
  ProgramSymbols& symbols = reading.symbols;
  if (parts[0] == "A") {
    uint32_t line = 0;
    if (parts.size() != 3 || parts[1].empty() || !readDecimal(parts[2], line)) return "bad assembler line record";
    symbols.asmLines.push_back({indexOf(reading.moduleIndex, symbols.modules, parts[1]), line, at});
    return std::nullopt;
  }
  if (parts[0] == "C") {
    uint32_t line = 0;
    if (parts.size() < 3 || parts[1].empty() || !readDecimal(parts[2], line)) return "bad C line record";
    // The end stays 0 here; installProgramSymbols works it out once the lines are sorted.
    symbols.sourceLines.push_back({indexOf(reading.fileIndex, symbols.sourceFiles, parts[1]), line, at, 0});
    return std::nullopt;
  }
  std::string_view scope = parts[0];
  // "XG$main$0$0:0123" is the end of the function with key "G$main". A lone "X" is not taken as an
  // end and fails the scope check below.
  bool isEnd = scope.size() > 1 && scope[0] == 'X';
  if (isEnd) scope.remove_prefix(1);
  if (!validScope(scope) || parts[1].empty()) return "bad linker record";
  // Must be built just as ScopedName::key() does it, or symbols will not find their addresses.
  std::string key = std::string(scope) + "$" + std::string(parts[1]);
  if (isEnd)
    reading.functionEnds[key] = at;
  else
    reading.addresses.emplace(key, at);
  return std::nullopt;
}

std::optional<std::string> readRecord(std::string_view record, Reading& reading) {
  if (record.size() < 2 || record[1] != ':' || record[0] < 'A' || record[0] > 'Z') return "not a debug record";
  std::string_view body = record.substr(2);
  switch (record[0]) {
    case 'M':
      if (body.empty()) return "module without a name";
      // Stays in force for the "F:" and "S:" records that follow, up to the next "M:" record.
      reading.module = std::string(body);
      indexOf(reading.moduleIndex, reading.symbols.modules, body);
      return std::nullopt;
    case 'F':
    case 'S': {
      SymbolRecord symbol;
      if (auto error = readSymbolRecord(body, reading.module, symbol)) return error;
      (record[0] == 'F' ? reading.functionRecords : reading.symbolRecords).push_back(std::move(symbol));
      return std::nullopt;
    }
    case 'L': return readLinkerRecord(body, reading);
    default: return std::nullopt;  // types ("T:") and records of later compilers
  }
}

// A letter without a space here makes buildVariables leave the symbol out.
std::optional<MemorySpace> spaceOf(char letter) {
  switch (letter) {
    case 'C':
    case 'D': return MemorySpace::Code;
    case 'E': return MemorySpace::Data;
    case 'F': return MemorySpace::Xdata;
    case 'G': return MemorySpace::Idata;
    case 'H': return MemorySpace::Bit;
    case 'I': return MemorySpace::Sfr;
    case 'J': return MemorySpace::SfrBit;
    default: return std::nullopt;  // stacks, registers, no space
  }
}

// The module of a file scope ("Fprog") or local scope ("Lprog.main"); the
// function of a local scope.
std::string scopeModule(const SymbolRecord& record) {
  const std::string& scope = record.name.scope;
  if (scope[0] == 'F') return scope.substr(1);
  size_t dot = scope.find('.');
  // "Lprog.main" gives "prog". A global, or a local scope without a dot, falls back on the module
  // that was current when its record was read.
  return scope[0] == 'L' && dot != std::string::npos ? scope.substr(1, dot - 1) : record.module;
}

// Both "Lprog.main" and "Lmain" give "main". Empty means the symbol is not local to a function.
std::string scopeFunction(const std::string& scope) {
  if (scope[0] != 'L') return "";
  size_t dot = scope.find('.');
  return scope.substr(dot == std::string::npos ? 1 : dot + 1);
}

// Takes the first address of key not yet taken.
std::optional<uint16_t> takeAddress(Reading& reading, const std::string& key) {
  auto found = reading.addresses.find(key);
  if (found == reading.addresses.end()) return std::nullopt;
  uint16_t address = found->second;
  // Removed so that the next record with the same key gets a different address, or none when they
  // run out.
  reading.addresses.erase(found);
  return address;
}

void buildFunctions(Reading& reading, std::vector<std::string>& functionKeys) {
  for (const SymbolRecord& record : reading.functionRecords) {
    std::string key = record.name.key();
    // Noted before the address is looked up, so that a function that was not linked in is still
    // kept out of the variables.
    functionKeys.push_back(key);
    std::optional<uint16_t> start = takeAddress(reading, key);
    if (!start) continue;  // not linked in
    auto end = reading.functionEnds.find(key);
    // Without an end record, or with one below the start, the function begins as a single address:
    // start 0100 with end 00F0 gives 0100 to 0100.
    uint16_t last = end != reading.functionEnds.end() && end->second >= *start ? end->second : *start;
    reading.symbols.functions.push_back({record.name.name, scopeModule(record), *start, last, record.name.scope != "G"});
  }
}

void buildVariables(Reading& reading, const std::vector<std::string>& functionKeys) {
  for (const SymbolRecord& record : reading.symbolRecords) {
    std::optional<MemorySpace> space = spaceOf(record.space);
    std::string key = record.name.key();
    // Symbols on the stack have no fixed address, and a key that also had an "F:" record belongs
    // to a function.
    if (!space || record.onStack || std::find(functionKeys.begin(), functionKeys.end(), key) != functionKeys.end())
      continue;
    std::optional<uint16_t> address = takeAddress(reading, key);
    if (!address) continue;  // a bit or an SFR without a linker record, or unused
    ProgramVariable variable;
    variable.name = record.name.name;
    variable.module = scopeModule(record);
    variable.function = scopeFunction(record.name.scope);
    variable.space = *space;
    variable.address = *address;
    variable.size = record.size;
    // True for locals too; a filled function name is what tells them from file statics.
    variable.isStatic = record.name.scope != "G";
    reading.symbols.variables.push_back(std::move(variable));
  }
}

// The end record of a function marks the start of its return sequence: the
// function goes on over the assembler lines that follow one another from
// there (each within an instruction's length of the last), up to the next
// code symbol, and ends with the last byte of the last one's instruction.
void extendFunctionEnds(ProgramSymbols& symbols, InstructionLength length) {
  // Constants in code count as well as functions, so that a function does not grow over a table
  // placed behind it.
  std::vector<uint32_t> codeStarts;
  for (const ProgramFunction& function : symbols.functions) codeStarts.push_back(function.start);
  for (const ProgramVariable& variable : symbols.variables)
    if (variable.space == MemorySpace::Code) codeStarts.push_back(variable.address);
  std::sort(codeStarts.begin(), codeStarts.end());
  std::vector<uint16_t> asmAddresses;
  for (const AsmLine& line : symbols.asmLines) asmAddresses.push_back(line.address);
  std::sort(asmAddresses.begin(), asmAddresses.end());
  // With end 0123, assembler lines at 0123, 0125 and 0126 and the next function at 0127, the last
  // instruction is at 0126; if it is one byte long, the end becomes 0126.
  for (ProgramFunction& function : symbols.functions) {
    auto next = std::upper_bound(codeStarts.begin(), codeStarts.end(), static_cast<uint32_t>(function.end));
    // One past the top of the 64K code space, hence the 32-bit type.
    uint32_t limit = next == codeStarts.end() ? 0x10000 : *next;
    uint16_t lastInstruction = function.end;
    // An 8051 instruction has at most three bytes, so a wider gap means the code does not run on.
    for (auto at = std::upper_bound(asmAddresses.begin(), asmAddresses.end(), function.end);
         at != asmAddresses.end() && *at < limit && *at <= lastInstruction + 3u; ++at)
      lastInstruction = *at;
    // Without a length function, or when it answers 0, one byte is assumed; a size of 0 would put
    // the end before the instruction.
    uint32_t size = length ? std::max<uint8_t>(length(lastInstruction), 1) : 1;
    // The limit lies above the recorded end, so this cut prevents overlap with the next symbol and
    // never moves the end back.
    uint32_t end = std::min<uint32_t>(lastInstruction + size - 1, limit - 1);
    function.end = static_cast<uint16_t>(std::min<uint32_t>(end, 0xFFFF));
  }
}

}  // namespace

std::optional<CdbError> readCdb(std::string_view text, ProgramSymbols& symbols, InstructionLength length) {
  symbols = ProgramSymbols{};
  Reading reading{symbols, "", {}, {}, {}, {}, {}, {}};
  size_t lineNumber = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    start = end == std::string_view::npos ? text.size() : end + 1;
    // Blank lines count too, so that an error names the line as an editor shows it.
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    if (line.find('\0') != std::string_view::npos) {
      symbols = ProgramSymbols{};
      return CdbError{lineNumber, "not a text line"};
    }
    if (auto reason = readRecord(line, reading)) {
      symbols = ProgramSymbols{};
      return CdbError{lineNumber, *reason};
    }
  }
  std::vector<std::string> functionKeys;
  buildFunctions(reading, functionKeys);
  buildVariables(reading, functionKeys);
  extendFunctionEnds(symbols, length);
  return std::nullopt;
}
