// The program's own symbols, as the compiler described them: functions with
// their code ranges, variables with their memory space and address, and the
// line records that tie C source lines and assembler lines to code
// addresses. A store apart from the console's symbol table, with no fixed
// limit; empty until a debug file is read (see program/cdb_reader.h).
//
// Names keep the program's case; every lookup by name ignores case, since
// the console upper-cases what the user types.
#pragma once
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class MemorySpace : uint8_t {
  Code,      // code memory (functions, constants)
  Data,      // directly addressed internal RAM 00h-7Fh
  Idata,     // indirectly addressed internal RAM
  Xdata,     // external data memory
  Bit,       // bit-addressable space (the address is a bit address)
  Sfr,       // special function register
  SfrBit,    // bit of an SFR
};

// "code", "data", "idata", "xdata", "bit", "sfr", "sbit".
const char* memorySpaceName(MemorySpace space);

struct ProgramFunction {
  std::string name;
  std::string module;  // the module it was compiled in
  uint16_t start = 0;  // its first instruction
  uint16_t end = 0;    // its last byte (inclusive)
  bool isStatic = false;
};

struct ProgramVariable {
  std::string name;
  std::string module;
  std::string function;  // the function of a local static; empty otherwise
  MemorySpace space = MemorySpace::Data;
  uint16_t address = 0;
  uint16_t size = 0;     // bytes, as the type says (0 when unknown)
  bool isStatic = false; // file static or local static
};

// A C line's code: from address up to (not including) end.
struct SourceLine {
  uint16_t file = 0;  // index into ProgramSymbols::sourceFiles
  uint32_t line = 0;
  uint16_t address = 0;
  uint32_t end = 0;
};

// An assembler line of a module's .asm listing and its address.
struct AsmLine {
  uint16_t module = 0;  // index into ProgramSymbols::modules
  uint32_t line = 0;
  uint16_t address = 0;
};

struct AddressRange {
  uint16_t first = 0;
  uint32_t end = 0;  // exclusive
};

struct ProgramSymbols {
  std::string origin;                     // the file they were read from
  std::vector<std::string> modules;       // module names, in file order
  std::vector<std::string> sourceFiles;   // C file names, as the records give them
  std::vector<ProgramFunction> functions; // by start address
  std::vector<ProgramVariable> variables; // in file order
  std::vector<SourceLine> sourceLines;    // by address (file order among equals)
  std::vector<AsmLine> asmLines;          // by address
  std::bitset<0x10000> lineStarts;        // addresses where a C line's code starts
};
extern ProgramSymbols programSymbols;

bool programSymbolsLoaded();
void clearProgramSymbols();
// Puts a store in place of the current one (sorts it and fills the
// derived tables first).
void installProgramSymbols(ProgramSymbols symbols);

// The function whose code holds address, or nullptr.
const ProgramFunction* functionAt(uint16_t address);
const ProgramFunction* functionNamed(std::string_view name);
const ProgramVariable* variableNamed(std::string_view name);
// The address of a name: functions first, then global variables, file
// statics and local statics, each in file order.
std::optional<uint16_t> addressOfName(std::string_view name);
// The name that labels a code address in listings: a function's start or a
// variable in code memory; nullptr when none.
const std::string* codeLabelAt(uint16_t address);
// "main", "main+1A" (hex offset) for an address inside a function; empty
// when no function holds it.
std::string functionOffsetText(uint16_t address);
// The same within width characters, for the narrow fields of the overviews:
// the name is cut, the offset kept.
std::string functionOffsetText(uint16_t address, size_t width);
// What listings call a code address: its label, else its function and
// offset; empty when neither is known.
std::string codeAddressName(uint16_t address);

// The C line whose code holds address, or nullptr. Where several lines start
// at one address, the last of them in the file.
const SourceLine* sourceLineAt(uint16_t address);
inline bool startsSourceLine(uint16_t address) { return programSymbols.lineStarts.test(address); }
// Every piece of code of the C line (file as named by the records, compared
// without case), in address order.
std::vector<AddressRange> addressesOfLine(std::string_view file, uint32_t line);
const std::string& sourceFileName(const SourceLine& line);
// The assembler line at address exactly, or nullptr.
const AsmLine* asmLineAt(uint16_t address);
// The assembler line whose instruction holds address: the last record at or
// below it, when no other record lies between and it is at most two bytes
// back (no instruction is longer than three); nullptr otherwise.
const AsmLine* asmLineHolding(uint16_t address);
// The listing the compiler or assembler wrote for the line's module
// ("prog.asm").
std::string asmFileName(const AsmLine& line);
