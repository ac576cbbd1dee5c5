// F12's picture: where it goes, its name, and a file written new each time,
// holding the same PNG that zelvora-headless writes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "backends/save_screenshot.h"
#include "backends/snapshot.h"

namespace zelvora {
namespace {

namespace fs = std::filesystem;

// Owns a fresh directory under /tmp, passed as the home directory to PicturesDirectory and to
// SaveScreenshot; the destructor deletes it and everything created inside it.
struct TemporaryHome {
  fs::path dir;
  TemporaryHome() {
    char name[] = "/tmp/zelvora-pictures-XXXXXX";
    // mkdtemp rewrites the six X's in place with a unique suffix and creates the directory, so the
    // name must be a writable char array and not a string literal.
    dir = ::mkdtemp(name);
  }
  ~TemporaryHome() { fs::remove_all(dir); }
  // Creates the directory with any missing parents and returns its full path as a string, so a
  // test can compare it directly with PicturesDirectory's result.
  std::string Make(const std::string& relative) const {
    fs::create_directories(dir / relative);
    return (dir / relative).string();
  }
  // The parent directories are made first because std::ofstream only creates the file, not the
  // folders above it.
  void Write(const std::string& relative, const std::string& text) const {
    fs::create_directories((dir / relative).parent_path());
    std::ofstream(dir / relative) << text;
  }
};

// Reads in binary mode so PNG bytes compare exactly with EncodePng's output.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The three arguments are, in order, a $XDG_PICTURES_DIR value, a $XDG_CONFIG_HOME value and the
// home directory. Null and an empty string are treated alike.
TEST(PicturesDirectory, TheFirstThatAppliesOfEnvironmentUserDirsAndPictures) {
  TemporaryHome h;
  const std::string home = h.dir.string();
  // No pictures directory anywhere: the working directory.
  EXPECT_EQ(PicturesDirectory(nullptr, nullptr, home.c_str()), "");
  EXPECT_EQ(PicturesDirectory("", nullptr, nullptr), "");
  const std::string pictures = h.Make("Pictures");
  EXPECT_EQ(PicturesDirectory(nullptr, nullptr, home.c_str()), pictures);
  EXPECT_EQ(PicturesDirectory("", "", home.c_str()), pictures);
  // user-dirs.dirs names another one, once it exists.
  h.Write(".config/user-dirs.dirs", "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                    "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
  // The entry in user-dirs.dirs is only honoured once the directory it names exists, so Pictures
  // is still chosen here.
  EXPECT_EQ(PicturesDirectory(nullptr, nullptr, home.c_str()), pictures);
  const std::string bilder = h.Make("Bilder");
  EXPECT_EQ(PicturesDirectory(nullptr, nullptr, home.c_str()), bilder);
  // ... in $XDG_CONFIG_HOME when that is set, with an absolute path.
  const std::string absolute = h.Make("elsewhere/shots");
  h.Write("cfg/user-dirs.dirs", "XDG_PICTURES_DIR=\"" + absolute + "\"\n");
  // With a config home given, user-dirs.dirs is read from there rather than from HOME/.config.
  EXPECT_EQ(PicturesDirectory(nullptr, (home + "/cfg").c_str(), home.c_str()), absolute);
  h.Write("cfg/user-dirs.dirs", "XDG_PICTURES_DIR=\"relative/shots\"\n");
  // A path in user-dirs.dirs that is neither absolute nor $HOME-based is not used, so the result
  // falls back to Pictures.
  EXPECT_EQ(PicturesDirectory(nullptr, (home + "/cfg").c_str(), home.c_str()), pictures);
  // $XDG_PICTURES_DIR wins, whether or not it exists (a failure then says so).
  EXPECT_EQ(PicturesDirectory("/somewhere/else", nullptr, home.c_str()), "/somewhere/else");
}

// ScreenshotFileName uses local time, so TZ is pinned to UTC and tzset makes the C library reread
// it. The previous TZ is restored afterwards, or unset if there was none, so later tests see the
// original zone.
TEST(ScreenshotFileName, DateAndTimeInLocalTime) {
  const char* zone = std::getenv("TZ");
  // The value is copied because the pointer from getenv may not survive the setenv that follows.
  const std::string saved = zone ? zone : "";
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  const std::time_t when = 1797141305;  // 2026-12-13 05:55:05 UTC
  EXPECT_EQ(ScreenshotFileName(when), "zelvora-20261213-055505.png");
  // A counter of 2 is inserted as "-2" before the extension; it is used when the plain name is
  // already taken.
  EXPECT_EQ(ScreenshotFileName(when, 2), "zelvora-20261213-055505-2.png");
  if (zone) ::setenv("TZ", saved.c_str(), 1);
  else ::unsetenv("TZ");
  ::tzset();
}

TEST(SaveScreenshot, TheHeadlessPngInANewFileEachTime) {
  TemporaryHome h;
  Surface screen;
  // Two pixels are drawn, one at (639, 479), so the encoded picture differs from that of a blank
  // Surface.
  screen.Plot(10, 20, 14);
  screen.Plot(639, 479, 4);
  // The time is passed in so the test can work out the expected file name itself.
  const std::time_t when = std::time(nullptr);
  const std::string dir = h.Make("shots");
  const Result<std::string> first = SaveScreenshot(screen, dir, when);
  ASSERT_TRUE(first.ok()) << first.message();
  EXPECT_EQ(first.value(), dir + "/" + ScreenshotFileName(when));
  EXPECT_EQ(Slurp(first.value()), EncodePng(screen.pixels()));
  // A second picture in the same second keeps the first.
  Surface other;
  // A blank surface saved within the same second must get the "-2" name and leave the first file's
  // bytes untouched.
  const Result<std::string> second = SaveScreenshot(other, dir, when);
  ASSERT_TRUE(second.ok()) << second.message();
  EXPECT_EQ(second.value(), dir + "/" + ScreenshotFileName(when, 2));
  EXPECT_EQ(Slurp(first.value()), EncodePng(screen.pixels()));
  EXPECT_EQ(Slurp(second.value()), EncodePng(other.pixels()));
  // A directory that is not there, or not writable: why, and no file.
  const Result<std::string> missing = SaveScreenshot(screen, dir + "/missing", when);
  ASSERT_FALSE(missing.ok());
  // The message names the path it tried and includes the system's error text.
  EXPECT_NE(missing.message().find(dir + "/missing/zelvora-"), std::string::npos) << missing.message();
  EXPECT_NE(missing.message().find("No such file or directory"), std::string::npos) << missing.message();
  // Root ignores directory permissions, so this check only runs for other users.
  if (::geteuid() != 0) {
    const std::string locked = h.Make("locked");
    // Owner read and search are kept and write is removed, so the directory can be listed but no
    // file can be created in it.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    const Result<std::string> refused = SaveScreenshot(screen, locked, when);
    EXPECT_FALSE(refused.ok());
    EXPECT_NE(refused.message().find("Permission denied"), std::string::npos) << refused.message();
    // A refused save must leave no partial file behind.
    EXPECT_TRUE(fs::is_empty(locked));
  }
}

}  // namespace
}  // namespace zelvora
