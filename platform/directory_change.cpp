// The intent and journal format, where a change writes its new files, and how
// a reader sees the committed state.
#include "platform/directory_change.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_io.h"

namespace zelvora {
namespace {

// The first line of an intent or journal; then each name and its new file,
// each ended by a NUL.
constexpr std::string_view kChangeHead = "zelvora-import change 1\n";

// An intent or journal is a short list of names.
constexpr std::size_t kLargestChangeFile = 1u << 20;

// The change machinery's own files, which no change list may name: the lock, the intent, the
// journal and the intent's new file.
bool IsOwnFile(const std::string& name) {
  return name == kLockFile || name == kIntentFile || name == kJournalFile ||
         name == std::string(kIntentFile) + kNewSuffix;
}

}  // namespace

// After the head, each name is followed by its new file's name, both ended by NUL, so the names
// {"a"} give the head, "a", NUL, "a" plus kNewSuffix, NUL.
std::string EncodeChangeNames(const std::vector<std::string>& names) {
  std::string text(kChangeHead);
  for (const std::string& name : names) text += name + '\0' + name + kNewSuffix + '\0';
  return text;
}

Result<std::vector<std::string>> DecodeChangeNames(const std::string& text, const std::string& path) {
  // The head must stand exactly at the start; an empty text fails here too.
  if (text.compare(0, kChangeHead.size(), kChangeHead) != 0) {
    return Status::Failure(path + ": damaged (no change list of zelvora-import)");
  }
  std::vector<std::string> parts;
  // A part with no NUL after it means the text was cut off; a text holding only the head decodes
  // to no names.
  for (std::size_t at = kChangeHead.size(); at < text.size();) {
    const std::size_t end = text.find('\0', at);
    if (end == std::string::npos) return Status::Failure(path + ": damaged (cut short)");
    parts.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  // An odd count of parts leaves a name without its new file.
  if (parts.size() % 2 != 0) return Status::Failure(path + ": damaged (cut short)");
  std::vector<std::string> names;
  for (std::size_t i = 0; i < parts.size(); i += 2) {
    const std::string& name = parts[i];
    // Only a file of this directory, and only its own new file, is ever
    // renamed or removed on a journal's word.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos || IsOwnFile(name)) {
      return Status::Failure(path + ": names \"" + name + "\", which is no file of its data directory");
    }
    if (parts[i + 1] != name + kNewSuffix) {
      return Status::Failure(path + ": damaged (the new file of " + name + " is not " + name + kNewSuffix + ")");
    }
    names.push_back(name);
  }
  return names;
}

// Resolves links first so the new file lies beside the real target rather than beside a link to
// it; a target that does not exist yet passes, since only a stat that succeeds on something other
// than a regular file fails.
Result<ChangedFile> ChangedFileOf(const std::string& directory, const std::string& name) {
  const std::string path = JoinPath(directory, name);
  Result<std::string> target = ResolveLinks(path);
  if (!target.ok()) {
    return Status::Failure(path + ": a symbolic link that loops (or leads through too many links);"
                                  " make it a file, or a link to one");
  }
  struct stat info {};
  if (::stat(target.value().c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    return Status::Failure(path + (target.value() == path ? std::string() : " (a link to " + target.value() + ")") +
                           ": not a regular file; move it out of the way");
  }
  ChangedFile out;
  out.target = std::move(target).value();
  out.newFile = out.target + kNewSuffix;
  return out;
}

SharedDirectoryLock::SharedDirectoryLock(const std::string& directory) {
  // O_NOFOLLOW refuses a lock file that is a link; when the open fails fd_ stays -1 and nothing is
  // locked.
  fd_ = ::open(JoinPath(directory.empty() ? "." : directory, kLockFile).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd_ < 0) return;
  // A signal interrupting the wait only retries it.
  while (::flock(fd_, LOCK_SH) != 0) {
    if (errno != EINTR) {  // a file system without locks: read as before
      ::close(fd_);
      fd_ = -1;
      return;
    }
  }
}

SharedDirectoryLock::~SharedDirectoryLock() {
  // Closing the descriptor releases the shared lock.
  if (fd_ >= 0) ::close(fd_);
}

// With no journal the path is read as it is; when the journal lists the path's base name and that
// name's new file exists, the new file holds the committed state.
Result<std::string> CommittedPathOf(const std::string& path) {
  const std::string directory = DirectoryOf(path);
  const std::string journal = JoinPath(directory, kJournalFile);
  Result<std::string> text = ReadWholeFile(journal, kLargestChangeFile);
  // Only a missing journal means no change is pending; any other read failure is reported with the
  // hint.
  if (!text.ok() && text.status().systemError() == ENOENT) return path;
  const std::string fix = "; zelvora-import --list --data " + directory + " puts it right or says what to do";
  if (!text.ok()) return Status::Failure(text.message() + fix);
  Result<std::vector<std::string>> names = DecodeChangeNames(text.value(), journal);
  if (!names.ok()) return Status::Failure(names.message() + fix);
  const std::string base = BaseNameOf(path);
  for (const std::string& name : names.value()) {
    if (name != base) continue;
    Result<ChangedFile> changed = ChangedFileOf(directory, name);
    if (!changed.ok()) return changed.status();
    struct stat info {};
    // lstat, so a new file that is itself a link counts as present even when its target is gone.
    if (::lstat(changed.value().newFile.c_str(), &info) == 0) return changed.value().newFile;
  }
  return path;
}

}  // namespace zelvora
