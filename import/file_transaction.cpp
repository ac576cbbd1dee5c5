// Temporary files, fsync and rename, with copies of the originals kept until
// every rename has succeeded.
#include "import/file_transaction.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvora::importer {
namespace {

std::string ErrnoText() { return std::strerror(errno); }

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Writes `bytes` to a new file at `path` and flushes it to the disk.
std::string WriteNewFile(const std::string& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return path + ": cannot create: " + ErrnoText();
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      std::string error = path + ": cannot write: " + ErrnoText();
      ::close(fd);
      return error;
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) {
    std::string error = path + ": cannot write: " + ErrnoText();
    ::close(fd);
    return error;
  }
  if (::close(fd) != 0) return path + ": cannot write: " + ErrnoText();
  return "";
}

// The whole content of `path`; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& bytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bytes.clear();
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

void SyncDirectory(const std::string& directory) {
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

FileTransaction::FileTransaction(std::string directory) : directory_(std::move(directory)) {
  // Not `= "."`: on a literal assigned to a string, GCC 12 at -O3 falsely
  // reports an overlap (-Wrestrict, GCC bug 105329).
  if (directory_.empty()) directory_.push_back('.');
}

FileTransaction::~FileTransaction() {
  for (const Entry& e : entries_) {
    if (e.tempWritten && !e.renamed) ::unlink(e.temp.c_str());
  }
}

std::string FileTransaction::PathOf(const std::string& name) const {
  return directory_.back() == '/' ? directory_ + name : directory_ + "/" + name;
}

void FileTransaction::Stage(const std::string& name, std::string bytes) {
  Entry e;
  e.target = PathOf(name);
  const std::string suffix = ".tmp-zelvora-import-" + std::to_string(::getpid());
  e.temp = e.target + suffix;
  e.backup = e.target + ".old-zelvora-import-" + std::to_string(::getpid());
  e.bytes = std::move(bytes);
  entries_.push_back(std::move(e));
}

std::string FileTransaction::Fail(const std::string& error) {
  // Undo in reverse order: put each original back, or remove what is new.
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if (it->renamed) {
      if (it->backedUp) {
        ::rename(it->backup.c_str(), it->target.c_str());
        it->backedUp = false;
      } else if (!it->hadOriginal) {
        ::unlink(it->target.c_str());
      }
      it->renamed = false;
      it->tempWritten = false;
    }
    if (it->tempWritten) ::unlink(it->temp.c_str());
    it->tempWritten = false;
    if (it->backedUp) ::unlink(it->backup.c_str());
    it->backedUp = false;
  }
  if (createdDirectory_) ::rmdir(directory_.c_str());
  createdDirectory_ = false;
  return error;
}

std::string FileTransaction::Commit() {
  struct stat st;
  if (::stat(directory_.c_str(), &st) != 0) {
    if (errno != ENOENT) return directory_ + ": " + ErrnoText();
    if (::mkdir(directory_.c_str(), 0755) != 0) {
      return directory_ + ": cannot create the directory: " + ErrnoText();
    }
    createdDirectory_ = true;
  } else if (!S_ISDIR(st.st_mode)) {
    return directory_ + ": not a directory";
  }
  for (Entry& e : entries_) {
    for (const std::string* path : {&e.temp, &e.backup}) {
      if (Exists(*path)) return Fail(*path + ": a file of this name is in the way; remove it");
    }
    if (std::string error = WriteNewFile(e.temp, e.bytes); !error.empty()) {
      ::unlink(e.temp.c_str());
      return Fail(error);
    }
    e.tempWritten = true;
  }
  // Each target in turn: keep a copy of the original, then rename over it.
  for (Entry& e : entries_) {
    e.hadOriginal = Exists(e.target);
    if (e.hadOriginal) {
      std::string original;
      if (!ReadWholeFile(e.target, original)) return Fail(e.target + ": cannot read: " + ErrnoText());
      std::string error = WriteNewFile(e.backup, original);
      e.backedUp = true;  // also when only partly written: it is removed on failure
      if (!error.empty()) return Fail(error);
    }
    if (::rename(e.temp.c_str(), e.target.c_str()) != 0) {
      return Fail(e.target + ": cannot replace: " + ErrnoText());
    }
    e.renamed = true;
  }
  for (Entry& e : entries_) {
    if (e.backedUp) ::unlink(e.backup.c_str());
    e.backedUp = false;
  }
  SyncDirectory(directory_);
  return "";
}

}  // namespace zelvora::importer
