// A change of several files of one data directory, as the one writer
// (zelvora-import) and every reader meet it. The writer holds an exclusive
// flock on DIR/.zelvora-import.lock; it writes each new file beside the file
// it replaces (NAME.zelvora-new, beside the file a link leads to), and the
// rename of its intent to DIR/.zelvora-import.journal is the commit. Until the
// journal is gone the renames over the old files may be half done, so:
//   - a reader holds a shared lock on the same file while it reads, and
//   - reads a file that the journal names from its new file while that is
//     still there: the committed content, whatever a kill left.
// A journal or intent lists bare names of files in its own directory only.
#pragma once

#include <string>
#include <vector>

#include "platform/status.h"

namespace zelvora {

inline constexpr const char* kLockFile = ".zelvora-import.lock";
inline constexpr const char* kIntentFile = ".zelvora-import.intent";
inline constexpr const char* kJournalFile = ".zelvora-import.journal";
inline constexpr const char* kNewSuffix = ".zelvora-new";

// The text of an intent or journal listing `names`.
std::string EncodeChangeNames(const std::vector<std::string>& names);

// The names an intent or journal at `path` lists. A failure, naming the file,
// for a damaged one, and for one that names anything but a file of its own
// directory: a name with a '/', ".", "..", or the change machinery's files.
Result<std::vector<std::string>> DecodeChangeNames(const std::string& text, const std::string& path);

// The file a change replaces for `name` in `directory`, links followed, and
// its new file beside it.
struct ChangedFile {
  std::string target, newFile;
};
// Fails, naming the file, on a loop of links and on a link that leads to
// something other than a regular file.
Result<ChangedFile> ChangedFileOf(const std::string& directory, const std::string& name);

// A reader's shared lock on a data directory, held while the object lives.
// Where the directory has no lock file, or it cannot be opened, no change was
// ever made there or nobody can make one: nothing is held.
class SharedDirectoryLock {
 public:
  explicit SharedDirectoryLock(const std::string& directory);
  ~SharedDirectoryLock();
  SharedDirectoryLock(const SharedDirectoryLock&) = delete;
  SharedDirectoryLock& operator=(const SharedDirectoryLock&) = delete;

 private:
  int fd_ = -1;
};

// The path to read for `path`, a file of a data directory: its new file
// where the directory's journal names it and the new file is still there,
// else `path` itself. A failure, naming the journal, when the journal cannot
// be read or is refused (see DecodeChangeNames). Call it under the shared lock.
Result<std::string> CommittedPathOf(const std::string& path);

}  // namespace zelvora
