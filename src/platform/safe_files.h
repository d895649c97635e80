// Opening host files without the ways a file name can hurt: a reader never
// waits on a FIFO or reads a device, and a writer never leaves a file half
// written. Every command that reads or writes a named file comes here.
//
// A write goes to a new file beside the target (same directory, so the
// final rename stays on one file system) and replaces the target only once
// every byte is on the disk; on any failure the temporary file is removed
// and the old file is as it was. A target that is a symbolic link is
// written through, as opening it would: the link stays, its file is
// replaced. A target that exists and is no regular file (a FIFO, a device,
// a directory) is refused at once.
//
// While writes are confined (the start-up script runs), a write must stay
// below the directory the confinement was taken in: no absolute name, no
// "..", and no symbolic link leading out of it.
#pragma once
#include <cstdio>
#include <string>

namespace platform {

// An existing regular file opened for reading (mode "r" or "rb");
// nullptr for a missing file and for anything that is not a regular file.
// Opening never blocks, whatever the name is.
FILE* openRegularFile(const std::string& path, const char* mode);
// Why openRegularFile gave nullptr, in words for the user: "not found",
// "not a regular file" (a FIFO, a device, a directory) or "cannot be read".
const char* unreadableReason(const std::string& path);

enum class WriteStart {
  Ready,         // the temporary file is open
  NotRegular,    // the target exists and is a FIFO, a device, a directory...
  Outside,       // writes are confined and the target lies outside
  Failed,        // the temporary file could not be made (no such directory, no permission)
};

// One file written in full or not at all. Not committed, it is abandoned
// when it goes out of scope.
class FileReplacement {
 public:
  FileReplacement() = default;
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  ~FileReplacement() { abandon(); }

  // Prepares to replace the file at path (a host path). An empty path fails.
  WriteStart begin(const std::string& path);
  // The stream to write to; nullptr unless begin gave Ready.
  FILE* file() const { return stream; }
  // Everything is written: flushes, syncs and closes the temporary file and
  // renames it over the target. False, with the temporary file removed and
  // the target untouched, when any write or the rename failed.
  bool commit();
  // For a file that is written as it goes (the log): puts the still empty
  // file in the target's place now and hands over its stream, which the
  // caller then owns and closes; nullptr (everything undone) on failure.
  FILE* commitAndKeepOpen();
  // Removes the temporary file; the target stays as it was.
  void abandon();
  // Why begin or a commit failed, in words ("No space left on device").
  std::string problem() const;

 private:
  FILE* stream = nullptr;
  int failure = 0;        // the errno of the step that failed
  std::string target;     // the file replaced, symbolic links followed
  std::string temporary;  // the new file beside it
};

// Confines every FileReplacement begun while it lives to the current
// directory (as it is when the scope opens) and what lies below it.
class WriteConfinement {
 public:
  WriteConfinement();
  WriteConfinement(const WriteConfinement&) = delete;
  WriteConfinement& operator=(const WriteConfinement&) = delete;
  ~WriteConfinement();

 private:
  std::string previous;
};
bool writesConfined();
// Whether a write to path, an existing FIFO or device as well as a file,
// is outside the confinement of a WriteConfinement in force (false when
// none is).
bool writeOutsideConfinement(const std::string& path);

}  // namespace platform
