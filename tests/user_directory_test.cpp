// The per-user directory of `zelvora --user-dir`: where it is for each
// setting of XDG_DATA_HOME and HOME, and what the first and later starts find
// and leave there.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/user_directory.h"

namespace zelvora {
namespace {

namespace fs = std::filesystem;

// An absolute XDG_DATA_HOME gets "/zelvora" appended, with a trailing slash not doubled; an unset,
// empty or relative one falls back to HOME's ".local/share/zelvora"; with neither usable the
// result is the empty string.
TEST(UserDirectory, FollowsXdgDataHomeElseHome) {
  struct Case {
    const char* xdgDataHome;
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"/data", "/home/u", "/data/zelvora"},
      {"/data/", "/home/u", "/data/zelvora"},
      {nullptr, "/home/u", "/home/u/.local/share/zelvora"},
      {"", "/home/u", "/home/u/.local/share/zelvora"},
      {"relative/data", "/home/u", "/home/u/.local/share/zelvora"},
      {nullptr, nullptr, ""},
      {"", "relative", ""},
      {"/data", nullptr, "/data/zelvora"},
  };
  for (const Case& c : cases) {
    // Null pointers are printed as "(unset)", since building a std::string from a null pointer is
    // undefined.
    SCOPED_TRACE(std::string(c.xdgDataHome ? c.xdgDataHome : "(unset)") + " " + (c.home ? c.home : "(unset)"));
    EXPECT_EQ(UserDirectoryFor(c.xdgDataHome, c.home), c.expected);
  }
}

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // The default-constructed iterator is end-of-stream, so this reads the whole file; a missing
  // file gives an empty string.
  return {std::istreambuf_iterator<char>(in), {}};
}

class EnterUserDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array, not a string
    // literal.
    char pattern[] = "/tmp/zelvora-user-dir-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    // The call under test changes the working directory; TearDown restores it before deleting
    // root_, so later tests do not start inside a removed directory.
    start_ = fs::current_path();
    fs::create_directories(root_ / "samples" / "data");
  }
  void TearDown() override {
    fs::current_path(start_);
    fs::remove_all(root_);
  }
  // The trailing slash is part of what DEFAULT.PTH is expected to hold, followed by a newline.
  std::string Samples() const { return (root_ / "samples" / "data").string() + "/"; }

  fs::path root_;
  fs::path start_;
};

TEST_F(EnterUserDirectoryTest, FirstStartMakesAPrivateDirectoryNamingTheSamples) {
  // root_/share does not exist yet, so this also checks that missing parents are made.
  const fs::path directory = root_ / "share" / "zelvora";
  EXPECT_TRUE(EnterUserDirectory(directory.string(), Samples()).ok());
  EXPECT_EQ(fs::current_path(), directory);
  EXPECT_EQ(Slurp(directory / "DEFAULT.PTH"), Samples() + "\n");
  struct stat info {};
  ASSERT_EQ(::stat(directory.c_str(), &info), 0);
  // Masking with 0777 keeps only the permission bits; 0700 means owner access only.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(EnterUserDirectoryTest, LaterStartsKeepWhatTheUserChanged) {
  const fs::path directory = root_ / "zelvora";
  ASSERT_TRUE(EnterUserDirectory(directory.string(), Samples()).ok());
  std::ofstream(directory / "DEFAULT.PTH") << "mine/\n";
  ASSERT_TRUE(EnterUserDirectory(directory.string(), Samples()).ok());
  EXPECT_EQ(Slurp(directory / "DEFAULT.PTH"), "mine/\n");
  // A DEFAULT.PTH the user removed stays removed: the dialog asks instead.
  fs::remove(directory / "DEFAULT.PTH");
  ASSERT_TRUE(EnterUserDirectory(directory.string(), Samples()).ok());
  EXPECT_FALSE(fs::exists(directory / "DEFAULT.PTH"));
}

TEST_F(EnterUserDirectoryTest, WithoutInstalledSamplesNoPathIsWritten) {
  const fs::path directory = root_ / "zelvora";
  // The samples path names a directory that does not exist.
  EXPECT_TRUE(EnterUserDirectory(directory.string(), (root_ / "none").string() + "/").ok());
  EXPECT_TRUE(fs::is_directory(directory));
  EXPECT_FALSE(fs::exists(directory / "DEFAULT.PTH"));
}

TEST_F(EnterUserDirectoryTest, AFileInTheWayIsReported) {
  std::ofstream(root_ / "zelvora") << "not a directory";
  const Status failure = EnterUserDirectory((root_ / "zelvora").string(), Samples());
  EXPECT_NE(failure.message().find("cannot make " + (root_ / "zelvora").string()), std::string::npos)
      << failure.message();
  // A failed call leaves the working directory where it was.
  EXPECT_EQ(fs::current_path(), start_);
}

}  // namespace
}  // namespace zelvora
