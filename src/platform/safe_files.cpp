#include "platform/safe_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// The directory writes are confined to, as a real path; empty: none.
std::string confinementRoot;

// A name cut at its first NUL byte by the host would name another file.
bool usableName(const std::string& path) { return !path.empty() && path.find('\0') == std::string::npos; }

std::string directoryOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool hasParentComponent(const std::string& path) {
  size_t start = 0;
  for (;;) {
    size_t slash = path.find('/', start);
    if (path.compare(start, slash == std::string::npos ? std::string::npos : slash - start, "..") == 0)
      return true;
    if (slash == std::string::npos) return false;
    start = slash + 1;
  }
}

// The file a write to path reaches: path itself, or where its chain of
// symbolic links ends. Empty for a chain that does not end.
std::string followLinks(std::string path) {
  for (int depth = 0; depth < 40; ++depth) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char link[PATH_MAX];
    ssize_t length = readlink(path.c_str(), link, sizeof link - 1);
    if (length <= 0) return "";
    std::string text(link, static_cast<size_t>(length));
    path = text.front() == '/' ? text : directoryOf(path) + "/" + text;
  }
  return "";
}

std::string realPathOf(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// Whether the target's directory, a real path, lies at or below the root.
bool insideConfinement(const std::string& target, const std::string& directory) {
  std::string base = baseNameOf(target);
  if (base.empty() || base == "." || base == "..") return false;
  if (confinementRoot == "/" || directory == confinementRoot) return true;
  return directory.compare(0, confinementRoot.size() + 1, confinementRoot + "/") == 0;
}

// A new file beside the target, created with the permissions a new file
// gets (or the old file's, when there is one); -1 when none can be made.
int createTemporary(const std::string& target, std::string& temporary, const struct stat* old) {
  static unsigned counter = 0;
  // A short enough name even for a target whose name is as long as the
  // host allows.
  std::string stem = directoryOf(target) + "/." + baseNameOf(target).substr(0, 64) + ".korvel-" +
                     std::to_string(getpid()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = stem + std::to_string(++counter);
    int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (descriptor >= 0) {
      if (old) fchmod(descriptor, old->st_mode & 07777);
      return descriptor;
    }
    if (errno != EEXIST) break;
  }
  temporary.clear();
  return -1;
}

}  // namespace

FILE* openRegularFile(const std::string& path, const char* mode) {
  if (!usableName(path)) return nullptr;
  // Looked at before it is opened: opening a device can act on it, and
  // opening a FIFO waits for a writer.
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
  // The name may have changed hands in between: opened without waiting and
  // looked at again.
  int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (descriptor < 0) return nullptr;
  if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(descriptor);
    return nullptr;
  }
  fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  FILE* file = fdopen(descriptor, mode);
  if (!file) close(descriptor);
  return file;
}

const char* unreadableReason(const std::string& path) {
  struct stat info;
  if (!usableName(path) || stat(path.c_str(), &info) != 0) return "not found";
  if (!S_ISREG(info.st_mode)) return "not a regular file";
  return "cannot be read";
}

WriteStart FileReplacement::begin(const std::string& path) {
  abandon();
  failure = 0;
  auto failed = [this](int error) {
    failure = error;
    return WriteStart::Failed;
  };
  if (!usableName(path)) return failed(EINVAL);
  bool confined = !confinementRoot.empty();
  if (confined && (path.front() == '/' || hasParentComponent(path))) return WriteStart::Outside;
  std::string resolved = followLinks(path);
  if (resolved.empty()) return failed(ELOOP);
  struct stat old;
  bool exists = stat(resolved.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) return WriteStart::NotRegular;
  // A file the user may not write stays so: the rename would replace it
  // all the same.
  if (exists && access(resolved.c_str(), W_OK) != 0) return failed(errno);
  if (confined) {
    // A directory that does not exist holds no file to write, inside or out.
    std::string directory = realPathOf(directoryOf(resolved));
    if (directory.empty()) return failed(errno);
    if (!insideConfinement(resolved, directory)) return WriteStart::Outside;
  }
  int descriptor = createTemporary(resolved, temporary, exists ? &old : nullptr);
  if (descriptor < 0) return failed(errno);
  stream = fdopen(descriptor, "wb");
  if (!stream) {
    failure = errno;
    close(descriptor);
    unlink(temporary.c_str());
    temporary.clear();
    return WriteStart::Failed;
  }
  target = resolved;
  return WriteStart::Ready;
}

bool FileReplacement::commit() {
  if (!stream) return false;
  // A full disk may show only when the data reach it: the sync is part of
  // the write.
  bool written = std::fflush(stream) == 0 && !std::ferror(stream) && fsync(fileno(stream)) == 0;
  if (!written) failure = errno ? errno : EIO;
  if (std::fclose(stream) != 0 && written) {
    written = false;
    failure = errno;
  }
  stream = nullptr;
  if (written && rename(temporary.c_str(), target.c_str()) != 0) {
    written = false;
    failure = errno;
  }
  if (!written) {
    abandon();
    return false;
  }
  temporary.clear();
  return true;
}

FILE* FileReplacement::commitAndKeepOpen() {
  if (!stream) return nullptr;
  if (std::fflush(stream) != 0 || rename(temporary.c_str(), target.c_str()) != 0) {
    failure = errno;
    abandon();
    return nullptr;
  }
  temporary.clear();
  FILE* handedOver = stream;
  stream = nullptr;
  return handedOver;
}

void FileReplacement::abandon() {
  if (stream) std::fclose(stream);
  stream = nullptr;
  if (!temporary.empty()) unlink(temporary.c_str());
  temporary.clear();
}

std::string FileReplacement::problem() const { return std::strerror(failure ? failure : EIO); }

WriteConfinement::WriteConfinement() : previous(confinementRoot) {
  confinementRoot = realPathOf(".");
  // A directory that cannot be named confines to nothing at all.
  if (confinementRoot.empty()) confinementRoot = "/nonexistent/";
}

WriteConfinement::~WriteConfinement() { confinementRoot = previous; }

bool writesConfined() { return !confinementRoot.empty(); }

bool writeOutsideConfinement(const std::string& path) {
  if (confinementRoot.empty()) return false;
  if (path.empty() || path.front() == '/' || hasParentComponent(path)) return true;
  const std::string resolved = followLinks(path);
  if (resolved.empty()) return true;
  const std::string directory = realPathOf(directoryOf(resolved));
  return directory.empty() || !insideConfinement(resolved, directory);
}

}  // namespace platform
