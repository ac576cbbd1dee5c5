// All-or-nothing replacement of a few files of one data directory, safe
// against a kill, a crash, a full disk and a second writer:
//   - one writer at a time: an exclusive flock on DIR/.zelvora-import.lock,
//     held from before the first read of the directory to after the commit;
//   - an intent file names every new file before any is written; renaming it
//     to the journal is the commit; the renames over the targets follow, and
//     removing the journal ends the change. The next run rolls an interrupted
//     change back (intent: the new files are removed) or forward (journal:
//     the remaining renames are done), whatever it was asked to do;
//   - a target that is a symlink is written where the link points, and a
//     replaced file keeps its permission bits; a link that loops or leads to
//     something other than a regular file is refused by name;
//   - an intent or journal names only files of the data directory, bare
//     names; any other is refused, left in place and reported
//     (platform/directory_change.h, where readers find the committed state).
// Temporary names are fixed (NAME.zelvora-new), so they never depend on a
// process id; the lock makes them safe.
#pragma once

#include <string>
#include <vector>

#include "platform/directory_change.h"
#include "platform/status.h"

namespace zelvora::importer {

// Test hooks, read from the environment in a build with ZELVORA_TEST_HOOKS
// (platform/test_hooks.h) and absent from any other:
//   ZELVORA_IMPORT_KILL_AT=N        the N-th step of a commit ends the process
//                                   with _exit(137), as a kill would;
//   ZELVORA_IMPORT_DISK_FULL_AT=N   the N-th file written fails as on a full disk.
// The steps a commit passes, in order, for F staged files: 2 for the intent,
// 1 per file written, 1 for the commit, 1 per rename, 1 at the end.

// The exclusive lock on a data directory, held while the object lives.
class DirectoryLock {
 public:
  DirectoryLock() = default;
  ~DirectoryLock();
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

  // Takes the lock of `directory`, which must exist, creating the lock file
  // when it is missing. When another process holds it, says on stderr that it
  // waits, then waits. Fails with why the lock could not be had. With
  // `readOnly` (--list, --dates) no lock file is made: a directory without
  // one, or whose lock file cannot be opened, is read without the lock.
  Status Take(const std::string& directory, bool readOnly);

 private:
  int fd_ = -1;
  std::string path_;
};

// Rolls an interrupted change of `directory` back or forward. Gives what it
// did, for the user ("" when there was nothing to do), or why the directory
// could not be put right.
Result<std::string> RecoverInterruptedChange(const std::string& directory);

class FileTransaction {
 public:
  explicit FileTransaction(std::string directory);
  ~FileTransaction();
  FileTransaction(const FileTransaction&) = delete;
  FileTransaction& operator=(const FileTransaction&) = delete;

  // The path of `name` in the directory.
  std::string PathOf(const std::string& name) const;

  // Files `name` (in the directory) to be replaced by `bytes`.
  void Stage(const std::string& name, std::string bytes);

  // Writes and commits, with the lock held by the caller. A failure names the
  // file; on a failure before the commit nothing changed.
  Status Commit();

 private:
  struct Entry {
    std::string name, bytes;
    ChangedFile file;  // the file replaced, links followed, and its new file
    bool tempWritten = false;
  };
  Status RollBack(Status failure);

  std::string directory_;
  std::vector<Entry> entries_;
  bool intentWritten_ = false;
};

}  // namespace zelvora::importer
