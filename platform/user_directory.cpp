// The per-user working directory of `zelvora --user-dir`: where it is, made
// on the first start with a DEFAULT.PTH naming the installed samples.
#include "platform/user_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/file_io.h"

namespace zelvora {

namespace fs = std::filesystem;

namespace {

// The message reads "what: reason", and errno is kept for a caller that shows only the reason.
Status Failed(const std::string& what, int error) {
  return Status::SystemFailure(what + ": " + std::strerror(error), error);
}

}  // namespace

std::string UserDirectoryFor(const char* xdgDataHome, const char* home) {
  // Only an absolute value counts; an empty or relative one falls through to HOME.
  if (xdgDataHome != nullptr && xdgDataHome[0] == '/') return (fs::path(xdgDataHome) / "zelvora").string();
  if (home != nullptr && home[0] == '/') return (fs::path(home) / ".local" / "share" / "zelvora").string();
  return {};
}

Status EnterUserDirectory(const std::string& directory, const std::string& samples) {
  std::error_code error;
  // When the directory already exists, nothing is made or written, so DEFAULT.PTH is written only
  // on the first start.
  if (!fs::is_directory(directory, error)) {
    const fs::path path(directory);
    fs::create_directories(path.parent_path(), error);
    if (error) return Status::Failure("cannot make " + path.parent_path().string() + ": " + error.message());
    // The last part is made with mkdir so that it gets mode 0700, less the umask. It fails if
    // something is already at that path.
    if (::mkdir(directory.c_str(), 0700) != 0) return Failed("cannot make " + directory, errno);
    if (fs::is_directory(samples, error)) {
      // Without a samples directory no DEFAULT.PTH is written, and the directory is still entered.
      if (Status written = ReplaceFile(JoinPath(directory, "DEFAULT.PTH"), samples + "\n"); !written.ok()) return written;
    }
  }
  // This changes the working directory of the whole process, so every relative path after it
  // resolves there.
  if (::chdir(directory.c_str()) != 0) return Failed("cannot enter " + directory, errno);
  return Status();
}

}  // namespace zelvora
