// The DOS view of the disk on the host file system. Names come upper-cased
// from the console: they are looked up without regard to case, "\" separates
// directories, and a drive prefix such as "A:" names the root. New files are
// created with the name as given.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The host path for a DOS name: every existing component is matched without
// regard to case; components that do not exist keep the spelling given.
// Empty (so that opening it fails) for a name holding a control character.
std::string hostPath(std::string_view dosName);
// The host path of a file to create (SAVE, PUT, LIST): hostPath, but empty,
// so that opening it fails, for a name with "*" or "?": a pattern names no
// file to create, and the host would take it literally.
std::string newFilePath(std::string_view dosName);

enum class FindResult { Found, NoMatch, NoDirectory };

struct DirectoryEntry {
  std::string name;  // host name as it is
  bool isDirectory;
};

// Entries of the directory part of the pattern whose names match its last
// component ("*" and "?" wildcards, without regard to case). Normal files
// only unless includeDirectories.
FindResult findFiles(std::string_view dosPattern, std::vector<DirectoryEntry>& found,
                     bool includeDirectories = false);
// "*" stands for any run of characters, "?" for one; letters match without
// regard to case; every other character stands for itself.
bool wildcardMatch(std::string_view pattern, std::string_view name);
// Changes the current directory; false when it does not exist.
bool changeDirectory(std::string_view dosName);

}  // namespace platform
