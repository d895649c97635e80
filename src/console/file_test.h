// The file test of the commands that read a named file (INCLUDE, HELP,
// LOAD, LIST, PUT), the reading of text files line by line, and the opening
// of the files that commands write.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/safe_files.h"

// A file name is taken whole or not at all: one that holds a control
// character (a NUL byte among them), or that runs to the end of a command
// line cut short by a length limit, reports 30h and false.
bool fileNameUsable(std::string_view name);
// Opens the file name is to become, written in full or not at all (see
// platform::FileReplacement). When it cannot: reports 30h (33h and the
// name used when the start-up script would write outside its directory)
// and returns false: the command has failed.
bool beginFileWrite(platform::FileReplacement& file, std::string_view name);
// Puts the written file in place; reports 30h and returns false (the
// command has failed) when it could not be written in full (the old file
// then stays).
bool commitFileWrite(platform::FileReplacement& file);
// While the start-up script runs: reports 33h and the name, shown although
// the screen is off, for a write outside the current directory.
void reportOutsideWrite(const std::string& path);

// The first directory entry matching name (wildcards allowed). Reports 31h
// when the directory is missing (or nothing matches a name ending in "*.*"),
// 30h when nothing else matches or the name is not usable.
bool fileExists(std::string_view name);
// Opens an existing text file for reading after the file test; nullptr
// when it is missing (reported).
FILE* openTextFile(std::string_view name);
// Reads one text line of a file without its line end; false at the end.
bool readTextLine(FILE* file, std::string& line);
// The directory test of LIST and PUT: the directory part of name (up to its
// last ":" or "\\") must exist and hold a file; reports 31h otherwise.
bool directoryOfNameExists(std::string name);
