// The lock, the intent file and journal, the new files and their renames, and
// the recovery of an interrupted change.
#include "import/file_transaction.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>

#include "platform/file_io.h"
#include "platform/test_hooks.h"

namespace zelvora::importer {
namespace {

// A failed system call: `what` names the file and the act; the reason follows.
Status SystemCallFailed(const std::string& what) {
  const int error = errno;
  return Status::SystemFailure(what + ": " + std::strerror(error), error);
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The test hooks (a build with ZELVORA_TEST_HOOKS only): a step counter for
// kills, a write counter for a full disk.
void Step() {
  static int steps = 0;
  static const int killAt = ZELVORA_TEST_HOOK_NUMBER("ZELVORA_IMPORT_KILL_AT");
  if (killAt > 0 && ++steps == killAt) ::_exit(137);
}

bool DiskFullNow() {
  static int writes = 0;
  static const int fullAt = ZELVORA_TEST_HOOK_NUMBER("ZELVORA_IMPORT_DISK_FULL_AT");
  return fullAt > 0 && ++writes == fullAt;
}

// A new file at `path` holding `bytes`, synced, with permission bits `mode`
// when one is given: the file module's, after the full-disk hook.
Status WriteNewFileOf(const std::string& path, const std::string& bytes, std::optional<mode_t> mode) {
  ::unlink(path.c_str());  // a leftover of a run that the lock now excludes
  if (DiskFullNow()) return Status::SystemFailure(path + ": cannot write: " + std::strerror(ENOSPC), ENOSPC);
  return WriteNewFile(path, bytes, mode);
}

// Renames and removals made durable where the file system can, once they can
// no longer be undone: after the commit, and while putting an interrupted
// change right. A failed sync there stops nothing, as the next run finishes
// what the journal names. Before the commit a failed sync fails the change.
void Sync(const std::string& directory) { (void)SyncDirectory(directory); }

// Every directory of `directories` synced; the first failure.
Status SyncAll(const std::set<std::string>& directories) {
  for (const std::string& d : directories) {
    if (Status synced = SyncDirectory(d); !synced.ok()) return synced;
  }
  return Status();
}

// False when `path` does not exist. A file that is there but cannot be read
// whole reads as empty, which no intent or journal is: it is damaged.
bool ReadSmallFile(const std::string& path, std::string& bytes) {
  Result<std::string> read = ReadWholeFile(path, 1u << 20);
  if (!read.ok() && read.status().systemError() == ENOENT) return false;
  bytes = read.ok() ? std::move(read).value() : std::string();
  return true;
}

std::string NamesOf(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// The files a journal or intent names, or why they cannot be had.
Result<std::vector<ChangedFile>> ChangedFilesOf(const std::string& directory, const std::vector<std::string>& names) {
  std::vector<ChangedFile> files;
  for (const std::string& name : names) {
    Result<ChangedFile> file = ChangedFileOf(directory, name);
    if (!file.ok()) return file.status();
    files.push_back(std::move(file).value());
  }
  return files;
}

}  // namespace

DirectoryLock::~DirectoryLock() {
  if (fd_ >= 0) ::close(fd_);
}

Status DirectoryLock::Take(const std::string& directory, bool readOnly) {
  path_ = JoinPath(directory, kLockFile);
  // Reading makes no lock file: where none is, no change was ever made, so
  // none is to be put right, and installed samples stay as installed.
  fd_ = ::open(path_.c_str(), (readOnly ? O_RDONLY : O_RDWR | O_CREAT) | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd_ < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    const int why = errno;
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd_ < 0) errno = why;
  }
  // Reading needs no lock where none can be had: nobody can write there either
  // (or the directory is missing, which the reading then reports).
  if (fd_ < 0 && readOnly) return Status();
  if (fd_ < 0 && errno == ELOOP) {
    return Status::Failure(path_ + ": the lock file is a symbolic link, which zelvora-import does not follow; remove it");
  }
  if (fd_ < 0) return SystemCallFailed(path_ + ": cannot open the lock file, so nothing can be changed in " + directory);
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return Status();
  if (errno != EWOULDBLOCK) return SystemCallFailed(path_ + ": cannot lock");
  std::fprintf(stderr, "zelvora-import: waiting for another zelvora-import to finish with %s\n",
               directory.c_str());
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno != EINTR) return SystemCallFailed(path_ + ": cannot lock");
  }
  return Status();
}

namespace {

// A journal was written: the commit happened, so the renames it names are
// finished. Gives what was done.
Result<std::string> RollForward(const std::string& directory, const std::string& journal, const std::string& text) {
  Result<std::vector<std::string>> names = DecodeChangeNames(text, journal);
  if (!names.ok()) {
    return Status::Failure(names.message() +
                           "; it is left in place. The data sets it names may be half changed: remove it and"
                           " import them again");
  }
  const Result<std::vector<ChangedFile>> files = ChangedFilesOf(directory, names.value());
  if (!files.ok()) {
    return Status::Failure(files.message() + "; an interrupted import waits to be finished here (" + journal + ")");
  }
  std::set<std::string> directories = {directory};
  for (const ChangedFile& file : files.value()) {
    if (Exists(file.newFile) && ::rename(file.newFile.c_str(), file.target.c_str()) != 0) {
      return SystemCallFailed(file.target + ": cannot finish an interrupted import");
    }
    directories.insert(DirectoryOf(file.target));
  }
  for (const std::string& d : directories) Sync(d);
  if (::unlink(journal.c_str()) != 0) return SystemCallFailed(journal + ": cannot remove");
  Sync(directory);
  return "finished an interrupted import (rolled forward): " + NamesOf(names.value()) + " now hold the new data";
}

// An intent was written but no journal: the change never committed, so the
// new files it names are removed. Gives the names of the data sets.
Result<std::vector<std::string>> RollBackIntent(const std::string& directory, const std::string& intent,
                                                const std::string& text) {
  Result<std::vector<std::string>> names = DecodeChangeNames(text, intent);
  if (!names.ok()) {
    return Status::Failure(names.message() + "; it is left in place: remove it and any file named *" + kNewSuffix +
                           " beside the data sets");
  }
  const Result<std::vector<ChangedFile>> files = ChangedFilesOf(directory, names.value());
  if (!files.ok()) {
    return Status::Failure(files.message() + "; an interrupted import waits to be rolled back here (" + intent + ")");
  }
  for (const ChangedFile& file : files.value()) {
    if (::unlink(file.newFile.c_str()) != 0 && errno != ENOENT) return SystemCallFailed(file.newFile + ": cannot remove");
  }
  if (::unlink(intent.c_str()) != 0) return SystemCallFailed(intent + ": cannot remove");
  return names;
}

}  // namespace

Result<std::string> RecoverInterruptedChange(const std::string& directory) {
  const std::string journal = JoinPath(directory, kJournalFile);
  const std::string intent = JoinPath(directory, kIntentFile);
  const std::string intentTemp = intent + kNewSuffix;
  std::string text;
  if (ReadSmallFile(journal, text)) return RollForward(directory, journal, text);
  bool rolledBack = false;
  std::vector<std::string> rolled;
  if (ReadSmallFile(intent, text)) {
    Result<std::vector<std::string>> names = RollBackIntent(directory, intent, text);
    if (!names.ok()) return names.status();
    rolled = std::move(names).value();
    rolledBack = true;
  }
  if (Exists(intentTemp)) {
    if (::unlink(intentTemp.c_str()) != 0) return SystemCallFailed(intentTemp + ": cannot remove");
    rolledBack = true;
  }
  if (!rolledBack) return std::string();
  Sync(directory);
  return "rolled back an interrupted import: " +
         (rolled.empty() ? std::string("nothing of it had been written") : NamesOf(rolled) + " are as they were");
}

FileTransaction::FileTransaction(std::string directory) : directory_(std::move(directory)) {
  // Not `= "."`: on a literal assigned to a string, GCC 12 at -O3 falsely
  // reports an overlap (-Wrestrict, GCC bug 105329).
  if (directory_.empty()) directory_.push_back('.');
}

FileTransaction::~FileTransaction() {
  if (intentWritten_) (void)RollBack(Status());
}

std::string FileTransaction::PathOf(const std::string& name) const { return JoinPath(directory_, name); }

void FileTransaction::Stage(const std::string& name, std::string bytes) {
  Entry e;
  e.name = name;
  e.bytes = std::move(bytes);
  entries_.push_back(std::move(e));
}

Status FileTransaction::RollBack(Status failure) {
  for (Entry& e : entries_) {
    if (e.tempWritten) ::unlink(e.file.newFile.c_str());
    e.tempWritten = false;
  }
  if (intentWritten_) ::unlink(PathOf(kIntentFile).c_str());
  ::unlink((PathOf(kIntentFile) + kNewSuffix).c_str());
  intentWritten_ = false;
  Sync(directory_);
  return failure;
}

Status FileTransaction::Commit() {
  // A target must be a regular file or absent, and a link must lead to one:
  // a rename over anything else would fail after the commit, and a rename
  // over a link that loops would replace the link.
  std::set<std::string> directories = {directory_};
  std::vector<std::string> names;
  for (Entry& e : entries_) {
    Result<ChangedFile> file = ChangedFileOf(directory_, e.name);
    if (!file.ok()) return file.status();
    e.file = std::move(file).value();
    directories.insert(DirectoryOf(e.file.target));
    names.push_back(e.name);
  }
  // 1. The intent names every new file before any is written.
  const std::string intent = PathOf(kIntentFile);
  if (Status written = WriteNewFileOf(intent + kNewSuffix, EncodeChangeNames(names), std::nullopt); !written.ok()) {
    return RollBack(written);
  }
  Step();
  if (::rename((intent + kNewSuffix).c_str(), intent.c_str()) != 0) {
    return RollBack(SystemCallFailed(intent + ": cannot write"));
  }
  intentWritten_ = true;
  if (Status synced = SyncDirectory(directory_); !synced.ok()) return RollBack(synced);
  Step();
  // 2. The new files, each beside its target, with the target's permission bits.
  for (Entry& e : entries_) {
    struct stat st {};
    const bool replacing = ::stat(e.file.target.c_str(), &st) == 0;
    const std::optional<mode_t> mode = replacing ? std::optional<mode_t>(st.st_mode & 07777) : std::nullopt;
    if (Status written = WriteNewFileOf(e.file.newFile, e.bytes, mode); !written.ok()) return RollBack(written);
    e.tempWritten = true;
    Step();
  }
  if (Status synced = SyncAll(directories); !synced.ok()) return RollBack(synced);
  // 3. The commit: from here on the next run rolls forward.
  if (::rename(intent.c_str(), PathOf(kJournalFile).c_str()) != 0) {
    return RollBack(SystemCallFailed(intent + ": cannot commit"));
  }
  intentWritten_ = false;
  Sync(directory_);
  Step();
  // 4. The renames over the targets.
  for (Entry& e : entries_) {
    if (::rename(e.file.newFile.c_str(), e.file.target.c_str()) != 0) {
      const Status failed = SystemCallFailed(e.file.target + ": cannot replace");
      return Status::SystemFailure(failed.message() + "; the import is committed, and the next run of zelvora-import finishes it",
                                   failed.systemError());
    }
    e.tempWritten = false;
    Step();
  }
  for (const std::string& d : directories) Sync(d);
  // 5. The end of the change.
  ::unlink(PathOf(kJournalFile).c_str());
  Sync(directory_);
  Step();
  return Status();
}

}  // namespace zelvora::importer
