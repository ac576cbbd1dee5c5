// Whole-file reads, replacement files and paths, on the system calls.
#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "platform/test_hooks.h"

namespace zelvora {
namespace {

// A symbolic link chain longer than this is a loop (the kernel's own bound).
constexpr int kMostLinkHops = 40;

std::string Reason(int error) { return std::strerror(error); }

// Keeps the errno beside the message "path: what: reason", so a caller such as
// RealDiskImpl::Replace can recover the bare reason through systemError().
Status SystemFailure(const std::string& path, const char* what, int error) {
  return Status::SystemFailure(path + ": " + what + ": " + Reason(error), error);
}

// Whole mebibytes print as such, anything else in bytes: 16u << 20 gives "16 MiB", 1048577 gives
// "1048577 bytes", and 1 gives "1 byte".
std::string SizeText(std::size_t bytes) {
  constexpr std::size_t kMiB = 1u << 20;
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

// Closes a descriptor when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now; the errno of a failed close, else 0.
  int Close() {
    // The member is reset before the close, so the destructor never closes the same number a
    // second time, even when this close fails.
    const int fd = fd_;
    fd_ = -1;
    return fd >= 0 && ::close(fd) != 0 ? errno : 0;
  }

 private:
  int fd_;
};

// Writes all of `bytes` to `fd`; the errno of a failure, else 0.
int WriteAll(int fd, std::string_view bytes) {
  // An interrupted write is retried, and a write that moves nothing is taken as EIO, since
  // retrying it could loop for ever.
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

int SyncFile(int fd, [[maybe_unused]] const std::string& path) {
  if (::fsync(fd) != 0) return errno;
  // The test hook sees only an fsync that succeeded.
  ZELVORA_TEST_FILE_CALL("fsync", path);
  return 0;
}

void RemoveFile(const std::string& path) {
  ::unlink(path.c_str());
  ZELVORA_TEST_FILE_CALL("unlink", path);
}

Status TooLarge(const std::string& name, std::size_t mostBytes) {
  // A plain failure with systemError() 0, which is how the "larger than ..." case is told apart
  // from system errors.
  return Status::Failure(name + ": larger than " + SizeText(mostBytes));
}

// The rest of `fd`, with room for `expected` bytes made at once.
Result<std::string> ReadRest(int fd, const std::string& name, std::size_t mostBytes, std::size_t expected) {
  std::string text;
  // The hint is capped at mostBytes, so a size from fstat can never reserve more than the bound
  // allows.
  text.reserve(std::min(expected, mostBytes));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return SystemFailure(name, "cannot read", errno);
    if (n == 0) break;
    // Checked before appending, so the text never passes mostBytes and a file of exactly mostBytes
    // is accepted: with a bound of 10 and 8 bytes held, a read of 3 is refused.
    if (text.size() + static_cast<std::size_t>(n) > mostBytes) return TooLarge(name, mostBytes);
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

// A name beside `target` that no file has yet, created empty with `flags`
// added; the kernel gives it 0666 less the umask. -1 with errno on failure.
int CreateTemporaryBeside(const std::string& target, std::string& temporary) {
  static std::atomic<unsigned> made{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The pid keeps processes apart and the atomic counter keeps threads of one process apart;
    // O_EXCL still rejects a name already present, and then the next number is tried.
    temporary = target + ".partial-" + std::to_string(::getpid()) + "-" + std::to_string(made++);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  // After 100 taken names errno is still EEXIST from the last open.
  return -1;
}

}  // namespace

// ---- Paths ------------------------------------------------------------------

std::string JoinPath(const std::string& directory, const std::string& name) {
  // ("a", "b") and ("a/", "b") both give "a/b"; ("", "b") gives "b".
  if (directory.empty()) return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

std::string DirectoryOf(const std::string& path) {
  // "a/b/c" gives "a/b", "x" gives ".", and "/x" gives "/"; a trailing slash is cut, so "a/" gives
  // "a".
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// With no '/', npos + 1 wraps to 0 and the whole path is the base name; "a/" gives "".
std::string BaseNameOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

Result<std::string> ResolveLinks(const std::string& path) {
  std::string at = path;
  for (int hops = 0; hops <= kMostLinkHops; ++hops) {
    struct stat info {};
    // A path that does not exist ends the walk, so a link to a missing file resolves to that
    // file's path and a replacement can create it there.
    if (::lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return at;
    std::string link(4096, '\0');
    const ssize_t n = ::readlink(at.c_str(), link.data(), link.size());
    if (n <= 0) return at;
    link.resize(static_cast<std::size_t>(n));
    // A relative link is taken from the directory of the link itself, not from the working
    // directory.
    at = link.front() == '/' ? link : JoinPath(DirectoryOf(at), link);
  }
  // Reached only after kMostLinkHops + 1 links in a row were followed.
  return SystemFailure(path, "cannot follow its links", ELOOP);
}

// ---- Reading ----------------------------------------------------------------

Result<std::string> ReadWholeFile(const std::string& path, std::size_t mostBytes, FileKinds kinds) {
  // Not blocking at the open on a named pipe that is to be refused anyway.
  const int flags = O_RDONLY | O_CLOEXEC | (kinds == FileKinds::kRegularOnly ? O_NONBLOCK : 0);
  Descriptor fd(::open(path.c_str(), flags));
  if (fd.get() < 0) return SystemFailure(path, "cannot open", errno);
  struct stat info {};
  // fstat on the open descriptor checks the very file that will be read, not whatever the name
  // points at afterwards.
  if (::fstat(fd.get(), &info) != 0) return SystemFailure(path, "cannot open", errno);
  if (S_ISDIR(info.st_mode)) return Status::Failure(path + ": is a directory, not a file");
  const bool regular = S_ISREG(info.st_mode);
  if (!regular && kinds == FileKinds::kRegularOnly) return Status::Failure(path + ": not a regular file");
  if (regular && static_cast<std::uintmax_t>(info.st_size) > mostBytes) return TooLarge(path, mostBytes);
  // For a pipe or device st_size means nothing, so no room is reserved ahead.
  return ReadRest(fd.get(), path, mostBytes, regular ? static_cast<std::size_t>(info.st_size) : 0);
}

Result<std::string> ReadRest(int fd, const std::string& name, std::size_t mostBytes) {
  return ReadRest(fd, name, mostBytes, 0);
}

// ---- Writing ----------------------------------------------------------------

Status ReplacementFile::Open(const std::string& path) {
  // Reopening drops the temporary file of an earlier Open that was never committed.
  Discard();
  path_ = path;
  Result<std::string> target = ResolveLinks(path);
  if (!target.ok()) return target.status();
  target_ = std::move(target).value();
  struct stat info {};
  // A missing target is not a failure: the new file simply gets 0666 less the umask.
  const bool replacing = ::stat(target_.c_str(), &info) == 0;
  if (replacing && S_ISDIR(info.st_mode)) return SystemFailure(path, "cannot be replaced", EISDIR);
  if (replacing && !S_ISREG(info.st_mode)) return Status::Failure(path + ": not a regular file, so it is not replaced");
  const int fd = CreateTemporaryBeside(target_, temporary_);
  if (fd < 0) {
    const int error = errno;
    temporary_.clear();
    return SystemFailure(path, "cannot be written", error);
  }
  // 07777 also keeps the setuid, setgid and sticky bits of the file being replaced.
  if (replacing && ::fchmod(fd, info.st_mode & 07777) != 0) {
    const int error = errno;
    ::close(fd);
    // file_ is still null here, so Discard only unlinks the temporary file.
    Discard();
    return SystemFailure(path, "cannot keep its permission bits", error);
  }
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    const int error = errno;
    ::close(fd);
    Discard();
    return SystemFailure(path, "cannot be written", error);
  }
  return Status();
}

Status ReplacementFile::Write(std::string_view bytes) {
  if (file_ == nullptr) return Status::Failure(path_ + ": not open for writing");
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    return SystemFailure(path_, "cannot write", errno);
  }
  return Status();
}

Status ReplacementFile::Commit() {
  if (file_ == nullptr) return Status::Failure(path_ + ": not open for writing");
  std::FILE* file = file_;
  // file_ is cleared first, so a Discard on any failure below removes the temporary file without
  // closing the stream a second time.
  file_ = nullptr;
  // ferror also catches a buffered Write that failed earlier; when errno is 0 the failure is
  // reported as EIO.
  int error = std::fflush(file) != 0 || std::ferror(file) ? (errno != 0 ? errno : EIO) : 0;
  if (error == 0) error = SyncFile(::fileno(file), temporary_);
  // fclose runs even after an error, so the stream is never left open.
  if (std::fclose(file) != 0 && error == 0) error = errno;
  if (error != 0) {
    Discard();
    return SystemFailure(path_, "cannot write", error);
  }
  // The new content is synced before the rename, so once the name points at it the data is already
  // on disk.
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    error = errno;
    Discard();
    return SystemFailure(path_, "cannot replace", error);
  }
  ZELVORA_TEST_FILE_CALL("rename", temporary_ + " -> " + target_);
  // After the rename the temporary name no longer exists, so it is cleared and Discard has nothing
  // to unlink.
  temporary_.clear();
  // The directory of target_, not of path_, holds the rename when path was a link.
  return SyncDirectory(DirectoryOf(target_));
}

void ReplacementFile::Discard() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temporary_.empty()) {
    RemoveFile(temporary_);
    temporary_.clear();
  }
}

Status ReplaceFile(const std::string& path, std::string_view content) {
  ReplacementFile file;
  // On any failure the destructor's Discard removes the temporary file.
  if (Status opened = file.Open(path); !opened.ok()) return opened;
  if (Status written = file.Write(content); !written.ok()) return written;
  return file.Commit();
}

Status WriteNewFile(const std::string& path, std::string_view bytes, std::optional<mode_t> mode) {
  // With an explicit mode the file starts at 0600 and fchmod then sets exactly `mode`, which the
  // umask does not touch; O_EXCL | O_NOFOLLOW refuse anything already there, a dangling link
  // included.
  Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode ? 0600 : 0666));
  if (fd.get() < 0) return SystemFailure(path, "cannot create", errno);
  const auto fail = [&](const char* what, int error) {
    fd.Close();
    RemoveFile(path);
    return SystemFailure(path, what, error);
  };
  if (mode && ::fchmod(fd.get(), *mode) != 0) return fail("cannot set the permission bits", errno);
  if (const int error = WriteAll(fd.get(), bytes); error != 0) return fail("cannot write", error);
  if (const int error = SyncFile(fd.get(), path); error != 0) return fail("cannot write", error);
  // A failed close still means the file may be incomplete, so it is removed.
  if (const int error = fd.Close(); error != 0) {
    RemoveFile(path);
    return SystemFailure(path, "cannot write", error);
  }
  return Status();
}

Status WriteWholeFile(const std::string& path, std::string_view content) {
  // O_TRUNC empties the file first, so a crash or failed write can leave it cut short; nothing is
  // removed on failure.
  Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() < 0) return SystemFailure(path, "cannot write", errno);
  if (const int error = WriteAll(fd.get(), content); error != 0) return SystemFailure(path, "cannot write", error);
  if (const int error = fd.Close(); error != 0) return SystemFailure(path, "cannot write", error);
  return Status();
}

Status SyncDirectory(const std::string& directory) {
  // A directory that cannot be opened (no read permission) cannot be synced,
  // but its renames stand; only a failed sync itself is reported.
  Descriptor fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return Status();
  // EINVAL, ENOTSUP and EROFS come from file systems that cannot sync a directory, and these count
  // as success.
  if (::fsync(fd.get()) != 0 && errno != EINVAL && errno != ENOTSUP && errno != EROFS) {
    return SystemFailure(directory, "cannot sync the directory", errno);
  }
  ZELVORA_TEST_FILE_CALL("fsync-directory", directory);
  return Status();
}

}  // namespace zelvora
