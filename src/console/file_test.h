// The file test of the commands that read a named file (INCLUDE, HELP,
// LOAD, LIST, PUT), and the reading of text files line by line.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

// The first directory entry matching name (wildcards allowed). Reports 31h
// when the directory is missing (or nothing matches a name ending in "*.*"),
// 30h when nothing else matches.
bool fileExists(std::string_view name);
// Opens an existing text file for reading after the file test; nullptr
// when it is missing (reported).
FILE* openTextFile(std::string_view name);
// Reads one text line of a file without its line end; false at the end.
bool readTextLine(FILE* file, std::string& line);
// The lines of a script or symbol file, up to its end or its first empty
// line, into store[last + 1] to store[capacity], each cut to width and
// written out as it is read. Returns the index of the last line stored;
// leftOut tells whether lines remained that found no room.
int readFileLines(FILE* file, std::string* store, int last, int capacity, size_t width, bool& leftOut);
// The directory test of LIST and PUT: the directory part of name (up to its
// last ":" or "\\") must exist and hold a file; reports 31h otherwise.
bool directoryOfNameExists(std::string name);
