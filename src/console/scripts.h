// Script files, the macro store and table, and the file test.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

constexpr int kMacroStoreLines = 200;
constexpr size_t kMacroLineLength = 80;
constexpr int kMacroCapacity = 20;
constexpr size_t kMacroNameLength = 32;

struct MacroStore {
  std::string lines[kMacroStoreLines + 1];  // 1..200
  uint16_t linesUsed;
  std::string names[kMacroCapacity + 1];    // 1..20
  uint16_t endLine[kMacroCapacity + 1];     // E(j); E(0) = 0
  uint16_t macroCount;
  // The macro whose lines run now (0: none). A line of it may remove
  // macros; removal keeps this pointing at it, or sets 0 when it is gone.
  uint16_t runningMacro;
};
extern MacroStore macroStore;

// The first directory entry matching name (wildcards allowed). Reports 31h
// when the directory is missing (or nothing matches a name ending in "*.*"),
// 30h when nothing else matches.
bool fileExists(std::string_view name);
// Opens an existing text file for reading after the file test; nullptr
// when it is missing (reported).
FILE* openTextFile(std::string_view name);
// Reads one text line of a file without its line end; false at the end.
bool readTextLine(FILE* file, std::string& line);
// The macro name of a header line: from its last ":" at position 4 or
// later, or from its fourth character; cut to 32 characters.
std::string headerName(const std::string& line);
// The directory test of LIST and PUT: the directory part of name (up to its
// last ":" or "\\") must exist and hold a file; reports 31h otherwise.
bool directoryOfNameExists(std::string name);
// Runs the macro named by commandLine (which begins with ":").
void runMacro();
// Deletes every macro and store line.
void clearMacros();
