// Files over the in-memory disk: text items, lines, record views and the
// file-error rule.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/doubles/memory_disk.h"
#include "platform/files.h"

namespace zelvora {
namespace {

struct FilesTest : ::testing::Test {
  testing::MemoryDisk disk;
  Files files{disk};
  std::vector<FileFailure> failures;
  int retries = 0;  // how many failures the rule answers with "try again"
  void SetUp() override {
    files.ArmErrorRule([this](const FileFailure& f) {
      failures.push_back(f);
      return retries-- > 0;
    });
  }
};

TEST_F(FilesTest, ItemsEndAtCommasAndLineEnds) {
  disk.files()["d/BASENAME"] = "3\r\n  GOLD , \"A, B\"  \nlast";
  const std::string path = "d/";
  files.OpenForReading(path, "BASENAME");
  EXPECT_EQ(files.ReadNumber(), 3.0f);
  EXPECT_EQ(files.ReadText(), "GOLD");
  EXPECT_EQ(files.ReadText(), "A, B");
  EXPECT_FALSE(files.AtEndOfFile());
  EXPECT_EQ(files.ReadText(), "last");
  EXPECT_TRUE(files.AtEndOfFile());
  EXPECT_EQ(files.ReadText(), "");  // past the end: empty, no failure
  EXPECT_EQ(files.ReadNumber(), 0.0f);
  EXPECT_TRUE(failures.empty());
}

TEST_F(FilesTest, NumbersThatAreNotNumbersReadAsZero) {
  disk.files()["x"] = "abc,1e99,2.5\n";
  files.OpenForReading("", "x");
  EXPECT_EQ(files.ReadNumber(), 0.0f);
  EXPECT_EQ(files.ReadNumber(), 0.0f);
  EXPECT_EQ(files.ReadNumber(), 2.5f);
}

// A file open for writing keeps its old content until it is closed; closing
// stores every line at once, and a run cut short stores nothing.
TEST_F(FilesTest, WrittenLinesReplaceTheFileWhenItIsClosed) {
  disk.files()["DEFAULT.PTH"] = "old/\n";
  files.OpenForWriting("", "DEFAULT.PTH");
  EXPECT_EQ(disk.files()["DEFAULT.PTH"], "old/\n");
  files.WriteLine("new/");
  files.WriteLine("second");
  EXPECT_EQ(disk.files()["DEFAULT.PTH"], "old/\n");
  files.CloseAll();
  EXPECT_EQ(disk.files()["DEFAULT.PTH"], "new/\nsecond\n");

  files.OpenForWriting("", "DEFAULT.PTH");
  files.WriteLine("cut/");
  files.Abandon();
  EXPECT_EQ(disk.files()["DEFAULT.PTH"], "new/\nsecond\n");

  files.OpenForWriting("", "DEFAULT.PTH");  // opened and closed with no line: emptied
  files.CloseAll();
  EXPECT_EQ(disk.files()["DEFAULT.PTH"], "");
  files.OpenForWriting("", "NEW.PTH");  // a missing file is created at once, empty
  EXPECT_EQ(disk.files().count("NEW.PTH"), 1u);
  files.CloseAll();
  EXPECT_TRUE(failures.empty());
}

// A disk that refuses to store anything, as a full one does.
class FullDisk : public testing::MemoryDisk {
 public:
  Status Replace(const std::string&, std::string_view) override {
    return Status::SystemFailure("No space left on device", ENOSPC);
  }
};

TEST(FilesOnAFullDisk, AFailedStoreGoesToTheRuleAndKeepsTheOldContent) {
  FullDisk disk;
  disk.files()["DEFAULT.PTH"] = "old/\n";
  Files files(disk);
  std::vector<FileFailure> failures;
  files.ArmErrorRule([&](const FileFailure& f) {
    failures.push_back(f);
    return false;
  });
  files.OpenForWriting("", "DEFAULT.PTH");
  files.WriteLine("new/");
  EXPECT_TRUE(failures.empty());
  files.CloseAll();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].file, "DEFAULT.PTH");
  EXPECT_EQ(failures[0].why, "cannot be written: No space left on device");
  EXPECT_EQ(disk.files()["DEFAULT.PTH"], "old/\n");
  EXPECT_FALSE(files.IsOpen());
  files.CloseAll();  // nothing left to store
  EXPECT_EQ(failures.size(), 1u);
}

std::string Record(std::int16_t count, std::vector<float> reals, std::size_t length) {
  std::string r(length, '\0');
  r[0] = static_cast<char>(count & 0xFF);
  r[1] = static_cast<char>((count >> 8) & 0xFF);
  for (std::size_t k = 0; k < reals.size(); ++k) std::memcpy(&r[4 * k], &reals[k], 4);
  return r;
}

TEST_F(FilesTest, RecordViewsAndRecordsOutsideTheFile) {
  std::string ndx = Record(-2, {}, 16);
  ndx += Record(0, {10102.0f, 25.5f, 24.0f, 25.0f}, 16);
  ndx += Record(0, {10103.0f, 26.0f}, 16).substr(0, 6);  // cut off mid-record
  disk.files()["S.ndx"] = ndx;
  files.OpenRecordFile("", "S.ndx", 16);
  files.ReadRecord(1);
  EXPECT_EQ(files.RecordInteger(), -2);
  files.ReadRecord(2);
  EXPECT_EQ(files.RecordReal(1), 10102.0f);
  EXPECT_EQ(files.RecordReal(4), 25.0f);
  EXPECT_EQ(files.RecordReal(5), 0.0f);  // beyond the record
  files.ReadRecord(3);
  EXPECT_EQ(files.RecordReal(1), 10103.0f);
  EXPECT_EQ(files.RecordReal(2), 0.0f);  // the missing bytes read as 0
  for (std::int32_t k : {0, -5, 4, 1000000}) {
    files.ReadRecord(k);
    EXPECT_EQ(files.RecordReal(1), 0.0f) << k;
    EXPECT_EQ(files.RecordInteger(), 0) << k;
  }
  EXPECT_TRUE(failures.empty());
}

TEST_F(FilesTest, MissingFileReachesTheRuleAndAnEscapeLeavesNothingOpen) {
  files.OpenForReading("nowhere/", "BASENAME");
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].file, "nowhere/BASENAME");
  EXPECT_FALSE(files.IsOpen());
  // Reading the file that did not open is a failure of its own.
  EXPECT_EQ(files.ReadNumber(), 0.0f);
  EXPECT_EQ(failures.size(), 2u);
}

TEST_F(FilesTest, TryingAgainUsesThePathAsItNowStands) {
  std::string path = "old/";
  disk.files()["new/BASENAME"] = "1\nA\n";
  files.ArmErrorRule([&](const FileFailure& f) {
    failures.push_back(f);
    path = "new/";  // what the dialog does on Y
    return true;
  });
  files.OpenForReading(path, "BASENAME");
  EXPECT_EQ(failures.size(), 1u);
  EXPECT_EQ(files.ReadNumber(), 1.0f);
}

// A backslash in the data path separates directories; the name after it and
// a path without its final separator are joined as they are.
TEST_F(FilesTest, BackslashesInTheDataPathSeparateDirectories) {
  const struct {
    const char* directory;
    const char* formed;
  } cases[] = {
      {"data\\", "data/BASENAME"},
      {"C:\\DATA\\", "C:/DATA/BASENAME"},
      {"\\abs\\data\\", "/abs/data/BASENAME"},
      {"mixed/and\\", "mixed/and/BASENAME"},
      {"data", "dataBASENAME"},
      {"data\\x", "data/xBASENAME"},
      {"", "BASENAME"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DataFileName(c.directory, "BASENAME"), c.formed) << c.directory;
    disk.files().clear();
    disk.files()[c.formed] = "3\n";
    failures.clear();
    files.OpenForReading(c.directory, "BASENAME");
    EXPECT_EQ(files.ReadNumber(), 3.0f) << c.directory;
    files.OpenRecordFile(c.directory, "BASENAME", 2);
    files.ReadRecord(1);
    EXPECT_EQ(files.RecordInteger(), '3' + 256 * '\n') << c.directory;
    EXPECT_TRUE(failures.empty()) << c.directory;
  }
  // Only the data path is read so: a name keeps its backslash.
  EXPECT_EQ(DataFileName("data\\", "A\\B.hdr"), "data/A\\B.hdr");
}

TEST_F(FilesTest, RecordLengthOutsideItsRangeIsAFailure) {
  disk.files()["S.ndx"] = std::string(32, '\0');
  for (std::int32_t length : {0, -4, 32768}) {
    failures.clear();
    files.OpenRecordFile("", "S.ndx", length);
    EXPECT_EQ(failures.size(), 1u) << length;
    files.ReadRecord(1);
    EXPECT_EQ(files.RecordInteger(), 0);
  }
}

// The machine's disk replaces a file through a temporary file beside it: a
// symbolic link is written through, and a replacement that fails leaves the
// target and the directory as they were.
TEST(RealDiskReplace, WritesThroughLinksAndLeavesNothingBehindOnFailure) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("zelvora-replace-" + std::to_string(::getpid()));
  fs::create_directories(dir / "blocked" / "inside");
  const auto entries = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  {
    std::ofstream(dir / "real.pth") << "old/\n";
  }
  fs::create_symlink(dir / "real.pth", dir / "link.pth");
  const Status replaced = RealDisk().Replace((dir / "link.pth").string(), "new/\n");
  ASSERT_TRUE(replaced.ok()) << replaced.message();
  EXPECT_TRUE(fs::is_symlink(dir / "link.pth"));
  std::ifstream in(dir / "real.pth");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new/\n");

  // The rule is told the reason alone; it names the file itself.
  const auto before = entries();
  EXPECT_EQ(RealDisk().Replace((dir / "blocked").string(), "x\n").message(), "Is a directory");
  EXPECT_EQ(RealDisk().Replace((dir / "missing" / "a.pth").string(), "x\n").message(), "No such file or directory");
  EXPECT_EQ(entries(), before);
  EXPECT_TRUE(fs::is_directory(dir / "blocked" / "inside"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zelvora
