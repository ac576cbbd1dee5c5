// Saving the screen for F12: the pictures directory, the file name, and a
// file written new so that no earlier picture is ever replaced.
#include "backends/save_screenshot.h"

#include <sys/stat.h>

#include <cerrno>
#include <sstream>

#include "backends/snapshot.h"
#include "platform/file_io.h"

namespace zelvora {
namespace {

// Further pictures within one second get a number; past this many the
// directory is taken to be refusing for another reason.
constexpr int kMostInOneSecond = 100;

// user-dirs.dirs holds a dozen short lines; a larger file is none, and unread.
constexpr std::size_t kLargestUserDirs = 64u << 10;

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsSet(const char* value) { return value != nullptr && *value != '\0'; }

// XDG_PICTURES_DIR="$HOME/Pictures" from user-dirs.dirs: an absolute path or
// one under $HOME, as the file's format allows; "" when there is none.
std::string PicturesDirectoryOfUserDirs(const std::string& file, const std::string& home) {
  const Result<std::string> text = ReadWholeFile(file, kLargestUserDirs);
  if (!text.ok()) return "";
  const std::string key = "XDG_PICTURES_DIR=\"";
  std::istringstream in(text.value());
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    if (value.rfind("$HOME", 0) == 0) {
      if (home.empty()) return "";
      value = home + value.substr(5);
    }
    return !value.empty() && value[0] == '/' ? value : "";
  }
  return "";
}

}  // namespace

std::string PicturesDirectory(const char* xdgPicturesDir, const char* xdgConfigHome, const char* home) {
  if (IsSet(xdgPicturesDir)) return xdgPicturesDir;
  const std::string homeDir = IsSet(home) ? home : "";
  std::string config;
  if (IsSet(xdgConfigHome) && xdgConfigHome[0] == '/') {
    config = xdgConfigHome;
  } else if (!homeDir.empty()) {
    config = homeDir + "/.config";
  }
  if (!config.empty()) {
    const std::string named = PicturesDirectoryOfUserDirs(config + "/user-dirs.dirs", homeDir);
    if (IsDirectory(named)) return named;
  }
  if (!homeDir.empty() && IsDirectory(homeDir + "/Pictures")) return homeDir + "/Pictures";
  return "";
}

std::string ScreenshotFileName(std::time_t when, int sequence) {
  std::tm local {};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  // Built by appending: on a literal + std::string temporary, GCC 12 at -O3
  // falsely reports an overlap (-Wrestrict, GCC bug 105329).
  std::string name = "zelvora-";
  name += stamp;
  if (sequence > 1) {
    name += '-';
    name += std::to_string(sequence);
  }
  name += ".png";
  return name;
}

Result<std::string> SaveScreenshot(const Surface& screen, const std::string& directory, std::time_t when) {
  const std::string png = EncodePng(screen.pixels());
  for (int sequence = 1; sequence <= kMostInOneSecond; ++sequence) {
    const std::string path = JoinPath(directory, ScreenshotFileName(when, sequence));
    const Status written = WriteNewFile(path, png);
    if (written.ok()) return path;
    if (written.systemError() != EEXIST) return written;
  }
  return Status::Failure(JoinPath(directory, ScreenshotFileName(when)) + " and " +
                         std::to_string(kMostInOneSecond - 1) + " more names are taken");
}

}  // namespace zelvora
