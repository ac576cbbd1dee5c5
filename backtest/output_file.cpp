// Output files written under a temporary name and renamed when complete.
#include "backtest/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace zelvora::backtest {

// Discards any earlier temporary file first. The temporary sits beside `path` with ".partial-" and
// six characters that mkstemp fills in, so the rename in Commit stays in one directory.
bool OutputFile::Open(const std::string& path, std::string& error) {
  Discard();
  path_ = path;
  std::vector<char> name(path.begin(), path.end());
  const std::string suffix = ".partial-XXXXXX";
  name.insert(name.end(), suffix.begin(), suffix.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  temporary_ = name.data();
  // mkstemp makes the file private; give it the usual permissions.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  file_ = fdopen(fd, "wb");
  if (file_ == nullptr) {
    close(fd);
    error = path + ": " + std::strerror(errno);
    Discard();
    return false;
  }
  failed_ = false;
  return true;
}

bool OutputFile::Write(std::string_view bytes) {
  if (file_ == nullptr) return false;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
  return !failed_;
}

bool OutputFile::Commit(std::string& error) {
  if (file_ == nullptr) {
    error = path_ + ": not open";
    return false;
  }
  // The data reaches the disk before the rename. errno is saved because fclose may overwrite it,
  // so the error reported is the error of the first step that failed.
  const bool flushed = std::fflush(file_) == 0 && fsync(fileno(file_)) == 0;
  const int savedErrno = errno;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (failed_ || !flushed || !closed) {
    error = path_ + ": " + std::strerror(failed_ || !flushed ? savedErrno : errno);
    Discard();
    return false;
  }
  // On any failure the temporary file is removed and `path` is left as it was.
  if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
    error = path_ + ": " + std::strerror(errno);
    Discard();
    return false;
  }
  temporary_.clear();
  return true;
}

// Closes without flushing into `path` and removes the temporary file; calling it again does
// nothing.
void OutputFile::Discard() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temporary_.empty()) {
    std::remove(temporary_.c_str());
    temporary_.clear();
  }
}

}  // namespace zelvora::backtest
