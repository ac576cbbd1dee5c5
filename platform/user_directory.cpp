// The per-user working directory of `zelvora --user-dir`: where it is, made
// on the first start with a DEFAULT.PTH naming the installed samples.
#include "platform/user_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace zelvora {

namespace fs = std::filesystem;

std::string UserDirectoryFor(const char* xdgDataHome, const char* home) {
  if (xdgDataHome != nullptr && xdgDataHome[0] == '/') return (fs::path(xdgDataHome) / "zelvora").string();
  if (home != nullptr && home[0] == '/') return (fs::path(home) / ".local" / "share" / "zelvora").string();
  return {};
}

std::string EnterUserDirectory(const std::string& directory, const std::string& samples) {
  std::error_code error;
  if (!fs::is_directory(directory, error)) {
    const fs::path path(directory);
    fs::create_directories(path.parent_path(), error);
    if (error) return "cannot make " + path.parent_path().string() + ": " + error.message();
    if (::mkdir(directory.c_str(), 0700) != 0) {
      return "cannot make " + directory + ": " + std::strerror(errno);
    }
    if (fs::is_directory(samples, error)) {
      std::ofstream pth(path / "DEFAULT.PTH", std::ios::binary);
      pth << samples << '\n';
      if (!pth.flush()) return "cannot write " + (path / "DEFAULT.PTH").string();
    }
  }
  if (::chdir(directory.c_str()) != 0) return "cannot enter " + directory + ": " + std::strerror(errno);
  return {};
}

}  // namespace zelvora
