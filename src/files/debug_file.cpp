/*
 * Finds the debug file that belongs to an object file and turns its records into the program
 * symbols. The lookup builds a name beside the object file and goes on only when a regular file
 * stands there. The read parses into a local set of symbols and installs it only after the whole
 * parse succeeded, while a reported failure clears the installed set, so symbols of an earlier
 * program do not linger.
 */
#include "files/debug_file.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "console/errors.h"
#include "console/output.h"
#include "exec/opcodes.h"
#include "platform/files.h"
#include "program/cdb_reader.h"
#include "target/target.h"

namespace {

// Far above what a compiler writes for a 64 KB program; a bigger file is
// not a debug file of this target.
constexpr uintmax_t kLargestDebugFile = 64u << 20;

// Handed to the parser as a callback. The length comes from the opcode in the model's code memory,
// so it fits the program only once the program's bytes are stored there.
uint8_t codeInstructionLength(uint16_t address) { return opcodeTable[target.codeMemory[address]].length; }

// With an error_code, a missing path or a failed query gives false instead of throwing.
bool isRegularFile(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// The text in where is joined straight to the name, so it has to bring its own leading blank.
void reportDamage(std::string_view name, const std::string& where) {
  clearProgramSymbols();
  setColour(kNormalColour);
  writeLine(std::string(name) + where + ": no program symbols");
  reportError(Error::DamagedDebugFile);
}

std::string countText(size_t count, const char* singular, const char* plural) {
  return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

}  // namespace

std::string debugFileNameBeside(std::string_view objectName) {
  size_t dot = objectName.rfind('.');
  size_t directory = objectName.find_last_of("\\/:");
  // A dot inside a directory name starts no extension: "C:\A.B\PROG" becomes "C:\A.B\PROG.CDB".
  if (dot == std::string_view::npos || (directory != std::string_view::npos && dot < directory)) dot = objectName.size();
  // A name typed in lower case (on the command line, say) keeps its case.
  bool lower = dot + 1 < objectName.size() && objectName[dot + 1] >= 'a' && objectName[dot + 1] <= 'z';
  return std::string(objectName.substr(0, dot)) + (lower ? ".cdb" : ".CDB");
}

bool looksLikeDebugFile(const char* head, size_t count) {
  return count >= 2 && head[0] >= 'A' && head[0] <= 'Z' && head[1] == ':';
}

void readDebugFileBeside(std::string_view objectName) {
  std::string name = debugFileNameBeside(objectName);
  if (isRegularFile(platform::hostPath(name))) readDebugFile(name);
}

void readDebugFile(std::string_view name) {
  std::string path = platform::hostPath(name);
  std::error_code error;
  uintmax_t size = std::filesystem::file_size(path, error);
  // On failure file_size returns the largest uintmax_t, so the error is tested before the size
  // limit.
  if (!isRegularFile(path) || error) {
    reportDamage(name, " cannot be read");
    return;
  }
  if (size > kLargestDebugFile) {
    reportDamage(name, " is too large for a debug file");
    return;
  }
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  if (!file && !file.eof()) {
    reportDamage(name, " cannot be read");
    return;
  }
  ProgramSymbols symbols;
  if (std::optional<CdbError> damage = readCdb(text.str(), symbols, codeInstructionLength)) {
    reportDamage(name, " line " + std::to_string(damage->line) + ": " + damage->reason);
    return;
  }
  symbols.origin = std::string(name);
  installProgramSymbols(std::move(symbols));
  setColour(kLabelColour);
  // The counts come from the installed symbols, since the local set has been moved from.
  writeLine("Program symbols: " + countText(programSymbols.functions.size(), "function", "functions") + ", " +
            countText(programSymbols.variables.size(), "variable", "variables") + ", " +
            countText(programSymbols.sourceLines.size(), "C line", "C lines") + " (" + std::string(name) + ")");
}
