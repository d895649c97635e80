#include "platform/files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

namespace platform {

namespace {

// DOS pads names with blanks; blanks after a name are never part of it.
std::string_view withoutTrailingBlanks(std::string_view name) {
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return name;
}

// A control character (NUL among them) in a name would reach the host as a
// different name, or cut it short: no such name names a file here.
bool hasControlCharacter(std::string_view name) {
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The name of an entry of directory whose name equals component without
// regard to case; component itself when there is none. An exact spelling
// wins; among several other spellings the first in byte order, so the
// choice never depends on the order of the directory.
std::string matchComponent(const std::string& directory, const std::string& component) {
  if (component == "." || component == "..") return component;
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (!dir) return component;
  std::string found;
  bool exact = false;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == component) {
      exact = true;
      break;
    }
    if (sameIgnoringCase(name, component) && (found.empty() || name < found)) found = name;
  }
  closedir(dir);
  return exact || found.empty() ? component : found;
}

// DOS matches the name and the extension apart, so a pattern that ends in
// ".*" also takes a name without an extension (S*.* finds SUB, *.* finds
// every name), and one that ends in "." takes the names without one.
bool dosNameMatch(std::string_view pattern, std::string_view name) {
  if (wildcardMatch(pattern, name)) return true;
  if (name.find('.') != std::string_view::npos) return false;
  if (pattern.ends_with(".*")) return wildcardMatch(pattern.substr(0, pattern.size() - 2), name);
  return pattern.ends_with('.') && wildcardMatch(pattern.substr(0, pattern.size() - 1), name);
}

bool isDirectory(const std::string& path) {
  struct stat info;
  return stat(path.empty() ? "." : path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

bool wildcardMatch(std::string_view pattern, std::string_view name) {
  // Greedy matching with one point to come back to: the last "*" seen.
  size_t p = 0, n = 0, starAt = std::string_view::npos, starName = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starAt = p++;
      starName = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || std::toupper(static_cast<unsigned char>(pattern[p])) ==
                                         std::toupper(static_cast<unsigned char>(name[n])))) {
      ++p;
      ++n;
    } else if (starAt != std::string_view::npos) {
      p = starAt + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::string hostPath(std::string_view dosName) {
  if (hasControlCharacter(dosName)) return "";
  std::string name(withoutTrailingBlanks(dosName));
  std::replace(name.begin(), name.end(), '\\', '/');
  std::string path;
  size_t position = 0;
  if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':') {
    path = "/";
    position = 2;
    while (position < name.size() && name[position] == '/') ++position;
  } else if (!name.empty() && name[0] == '/') {
    path = "/";
    position = 1;
  }
  while (position <= name.size()) {
    size_t slash = name.find('/', position);
    if (slash == std::string::npos) slash = name.size();
    std::string component = name.substr(position, slash - position);
    if (!component.empty()) {
      std::string directory = path;
      std::string matched = matchComponent(directory, component);
      if (!path.empty() && path.back() != '/') path += '/';
      path += matched;
    }
    position = slash + 1;
  }
  return path;
}

std::string newFilePath(std::string_view dosName) {
  return dosName.find_first_of("*?") == std::string_view::npos ? hostPath(dosName) : std::string();
}

FindResult findFiles(std::string_view dosPattern, std::vector<DirectoryEntry>& found,
                     bool includeDirectories) {
  found.clear();
  if (hasControlCharacter(dosPattern)) return FindResult::NoDirectory;
  std::string name(withoutTrailingBlanks(dosPattern));
  std::replace(name.begin(), name.end(), '\\', '/');
  size_t cut = name.find_last_of("/:");
  std::string directoryPart = cut == std::string::npos ? "" : name.substr(0, cut + 1);
  std::string pattern = cut == std::string::npos ? name : name.substr(cut + 1);
  std::string directory = directoryPart.empty() ? "." : hostPath(directoryPart);
  if (directory.empty()) directory = ".";
  if (!isDirectory(directory)) return FindResult::NoDirectory;
  // A directory without a file name ("SUB\", "A:") names no file, as for
  // the DOS search: opening it would read nothing and report nothing.
  if (pattern.empty()) return FindResult::NoMatch;
  DIR* dir = opendir(directory.c_str());
  if (!dir) return FindResult::NoDirectory;
  while (dirent* entry = readdir(dir)) {
    std::string entryName = entry->d_name;
    if (entryName == "." || entryName == "..") continue;
    if (!dosNameMatch(pattern, entryName)) continue;
    std::string full = directory + "/" + entryName;
    struct stat info;
    if (stat(full.c_str(), &info) != 0) continue;
    bool directoryEntry = S_ISDIR(info.st_mode);
    if (directoryEntry && !includeDirectories) continue;
    if (!directoryEntry && !S_ISREG(info.st_mode)) continue;
    found.push_back({entryName, directoryEntry});
  }
  closedir(dir);
  std::sort(found.begin(), found.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  return found.empty() ? FindResult::NoMatch : FindResult::Found;
}

bool changeDirectory(std::string_view dosName) {
  std::string path = hostPath(dosName);
  return !path.empty() && chdir(path.c_str()) == 0;
}

}  // namespace platform
