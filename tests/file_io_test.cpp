// The file module over the machine's disk: bounded reads and their refusals,
// replacements that keep the mode, follow links, reach the disk in order and
// leave nothing behind when they fail; little-endian numbers; paths.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "tests/scratch_directory.h"
#include "tests/test_hooks_required.h"

namespace zelvora {
namespace {

namespace fs = std::filesystem;

struct FileIoTest : ::testing::Test {
  ScratchDirectory scratch{"file-io"};
  const fs::path& dir = scratch.path();

  // Paths handed to the file module are absolute strings under the scratch directory, and the same
  // strings start each expected message.
  std::string At(const std::string& name) const { return (dir / name).string(); }
  void Put(const std::string& name, const std::string& text) const { std::ofstream(dir / name, std::ios::binary) << text; }
  std::string Get(const std::string& name) const {
    std::ifstream in(dir / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Sorted names of the scratch directory's top level, compared before and after a failure to show
  // that no temporary file stays behind.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The read end of a pipe that holds "12345" and is closed for writing.
  static int PipeOfFiveBytes() {
    int ends[2];
    if (::pipe(ends) != 0) return -1;
    // The write end is closed before returning, so a reader gets the five bytes and then end of
    // file instead of waiting for more; a failed pipe or short write yields -1.
    const bool written = ::write(ends[1], "12345", 5) == 5;
    ::close(ends[1]);
    return written ? ends[0] : -1;
  }
  mode_t ModeOf(const std::string& name) const {
    struct stat info {};
    ::stat(At(name).c_str(), &info);
    // Keeps the permission bits together with the set-id and sticky bits, and drops the file type
    // bits.
    return info.st_mode & 07777;
  }
};

TEST_F(FileIoTest, ReadsAWholeFileUpToItsBound) {
  Put("five", "12345");
  fs::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo(At("pipe").c_str(), 0600), 0);
  struct Case {
    std::string name;
    std::size_t most;
    std::string content;  // when read
    std::string error;    // the message after "PATH: ", when refused
  };
  // A bound equal to the size is accepted and one byte less is refused; the fifo is refused by its
  // kind, so the read never waits for a writer.
  const Case cases[] = {
      {"five", 5, "12345", ""},
      {"five", 4, "", "larger than 4 bytes"},
      {"missing", 5, "", "cannot open: No such file or directory"},
      {"folder", 5, "", "is a directory, not a file"},
      {"pipe", 5, "", "not a regular file"},  // refused without blocking
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " of at most " + std::to_string(c.most));
    const Result<std::string> got = ReadWholeFile(At(c.name), c.most);
    if (c.error.empty()) {
      ASSERT_TRUE(got.ok()) << got.message();
      EXPECT_EQ(got.value(), c.content);
    } else {
      ASSERT_FALSE(got.ok());
      EXPECT_EQ(got.message(), At(c.name) + ": " + c.error);
    }
  }
  // A bound of 16 MiB, far above the size, still returns just the content.
  EXPECT_EQ(ReadWholeFile(At("five"), 16u << 20).value(), "12345");
}

TEST_F(FileIoTest, APipeIsReadWhenAskedForAndBoundedToo) {
  for (const auto& [most, ok] : {std::pair{std::size_t{5}, true}, std::pair{std::size_t{4}, false}}) {
    const int pipe = PipeOfFiveBytes();
    ASSERT_GE(pipe, 0);
    // The pipe is reached through a path under /proc/self/fd, and kAnyReadable lets this
    // non-regular file through where the default kinds refuse the fifo above; its 5 bytes pass a
    // bound of 5 and fail a bound of 4.
    const Result<std::string> got = ReadWholeFile("/proc/self/fd/" + std::to_string(pipe), most, FileKinds::kAnyReadable);
    ::close(pipe);
    EXPECT_EQ(got.ok(), ok) << got.message();
    if (ok) {
      EXPECT_EQ(got.value(), "12345");
    }
  }
}

// An input opened and checked by its reader (standard input, a CSV file) is
// read from where it stands, with the same bound; too much is the one failure
// that carries no errno.
TEST_F(FileIoTest, TheRestOfAnOpenInputIsReadUpToItsBound) {
  for (const auto& [most, ok] : {std::pair{std::size_t{3}, true}, std::pair{std::size_t{2}, false}}) {
    const int pipe = PipeOfFiveBytes();
    ASSERT_GE(pipe, 0);
    char first[2];
    // Two bytes are taken first, so ReadRest sees only "345": a bound of 3 holds it and a bound of
    // 2 does not.
    ASSERT_EQ(::read(pipe, first, 2), 2);
    const Result<std::string> got = ReadRest(pipe, "standard input", most);
    ::close(pipe);
    if (ok) {
      ASSERT_TRUE(got.ok()) << got.message();
      EXPECT_EQ(got.value(), "345");
    } else {
      EXPECT_EQ(got.message(), "standard input: larger than 2 bytes");
      EXPECT_EQ(got.status().systemError(), 0);
    }
  }
  // An invalid descriptor fails with the errno of the system call, unlike the size refusal checked
  // just above.
  EXPECT_EQ(ReadRest(-1, "nothing", 5).status().systemError(), EBADF);
}

TEST_F(FileIoTest, AReplacementKeepsTheModeAndANewFileTakesTheUmask) {
  Put("kept", "old");
  ::chmod(At("kept").c_str(), 0640);
  ASSERT_TRUE(ReplaceFile(At("kept"), "new").ok());
  EXPECT_EQ(Get("kept"), "new");
  EXPECT_EQ(ModeOf("kept"), 0640u);

  // The umask is set only around the call and restored at once, so later code sees the process's
  // own mask.
  const mode_t mask = ::umask(027);
  const Status made = ReplaceFile(At("made"), "fresh");
  ::umask(mask);
  ASSERT_TRUE(made.ok()) << made.message();
  EXPECT_EQ(Get("made"), "fresh");
  EXPECT_EQ(ModeOf("made"), 0640u);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"kept", "made"}));
}

TEST_F(FileIoTest, AReplacementWritesThroughLinksToTheirTarget) {
  fs::create_directory(dir / "real");
  Put("real/target", "old");
  // chain leads through relative to real/target, and dangling points at a name not yet made; the
  // writes must land on the final targets while both links stay links.
  fs::create_symlink("real/target", dir / "relative");
  fs::create_symlink(dir / "relative", dir / "chain");
  fs::create_symlink("real/not-yet", dir / "dangling");
  ASSERT_TRUE(ReplaceFile(At("chain"), "new").ok());
  ASSERT_TRUE(ReplaceFile(At("dangling"), "made").ok());
  EXPECT_TRUE(fs::is_symlink(dir / "chain"));
  EXPECT_TRUE(fs::is_symlink(dir / "dangling"));
  EXPECT_EQ(Get("real/target"), "new");
  EXPECT_EQ(Get("real/not-yet"), "made");

  fs::create_symlink("loop-b", dir / "loop-a");
  fs::create_symlink("loop-a", dir / "loop-b");
  // Two links naming each other cannot be resolved, and the error carries the system's own loop
  // message.
  const Status looped = ReplaceFile(At("loop-a"), "x");
  EXPECT_EQ(looped.message(), At("loop-a") + ": cannot follow its links: Too many levels of symbolic links");
}

// Every way a replacement can fail leaves the target as it was and no
// temporary file beside it.
TEST_F(FileIoTest, AFailedReplacementLeavesTheTargetAndNoTemporaryFile) {
  Put("target", "old");
  fs::create_directories(dir / "folder" / "inside");
  Put("plain", "x");
  const auto before = Entries();
  struct Case {
    std::string name, error;
  };
  // A directory as target, a path through a plain file and a path through a missing directory each
  // fail at a different stage, which the message names.
  const Case cases[] = {
      {"folder", "cannot be replaced: Is a directory"},
      {"plain/below", "cannot be written: Not a directory"},
      {"missing/below", "cannot be written: No such file or directory"},
  };
  for (const Case& c : cases) {
    const Status got = ReplaceFile(At(c.name), "new");
    EXPECT_EQ(got.message(), At(c.name) + ": " + c.error);
  }
  {
    // Destroyed at the end of this block with half its content written and no commit, so the
    // checks at the end show that it kept the target and removed its temporary file.
    ReplacementFile dropped;  // given up before its commit
    ASSERT_TRUE(dropped.Open(At("target")).ok());
    ASSERT_TRUE(dropped.Write("half").ok());
  }
  // A write that the disk refuses (a file-size limit stands in for a full disk).
  struct sigaction ignore {}, old {};
  // SIGXFSZ is ignored so that a write past the limit fails with EFBIG instead of ending the
  // process; the limit and the old handler are both restored right after the call.
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &old);
  struct rlimit limit {}, saved {};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  limit = saved;
  // A 2-byte limit with 100000 bytes to write makes the write fail partway through.
  limit.rlim_cur = 2;
  ::setrlimit(RLIMIT_FSIZE, &limit);
  const Status full = ReplaceFile(At("target"), std::string(100000, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::sigaction(SIGXFSZ, &old, nullptr);
  EXPECT_EQ(full.message(), At("target") + ": cannot write: File too large");

  EXPECT_EQ(Get("target"), "old");
  EXPECT_EQ(Entries(), before);
}

// The content reaches the disk before the rename, and the rename before the
// call returns: the file and then its directory are synced.
TEST_F(FileIoTest, AReplacedFileAndItsDirectoryAreSyncedInOrder) {
  ZELVORA_REQUIRE_TEST_HOOKS();
#if defined(ZELVORA_TEST_HOOKS) && ZELVORA_TEST_HOOKS
  std::vector<std::string> calls;
  test_hooks::ObserveFileCalls([&](const std::string& call, const std::string& path) {
    calls.push_back(call + " " + path);
  });
  fs::create_directory(dir / "real");
  fs::create_symlink("real/target", dir / "link");
  const Status replaced = ReplaceFile(At("link"), "content");
  test_hooks::ObserveFileCalls(nullptr);
  ASSERT_TRUE(replaced.ok()) << replaced.message();
  ASSERT_EQ(calls.size(), 3u);
  const std::string target = At("real/target");
  // The first call is the fsync of the temporary file; its path is what follows the "fsync "
  // prefix.
  const std::string temporary = calls[0].substr(std::string("fsync ").size());
  // rfind at position 0 matches only at the start, so this asserts that the temporary name begins
  // with the target's path and ".partial-".
  EXPECT_EQ(temporary.rfind(target + ".partial-", 0), 0u) << calls[0];
  EXPECT_EQ(calls[1], "rename " + temporary + " -> " + target);
  EXPECT_EQ(calls[2], "fsync-directory " + At("real"));
#endif
}

TEST(LittleEndian, NumbersRoundTripThroughTheirBytes) {
  std::string bytes(10, '\0');
  StoreLe16(bytes, 0, 0xFFFE);
  StoreLe32(bytes, 2, 0x01020304u);
  StoreLeFloat(bytes, 6, -2.5f);
  // 0xFFFE is stored low byte first as FE FF, then 0x01020304 as 04 03 02 01.
  EXPECT_EQ(bytes.substr(0, 6), std::string("\xFE\xFF\x04\x03\x02\x01", 6));
  // The 16-bit load is unsigned; casting 0xFFFE to int16 gives -2.
  EXPECT_EQ(static_cast<std::int16_t>(LoadLe16(bytes, 0)), -2);
  EXPECT_EQ(LoadLe32(bytes, 2), 0x01020304u);
  EXPECT_EQ(LoadLeFloat(bytes, 6), -2.5f);
  EXPECT_EQ(bytes.substr(6), std::string("\x00\x00\x20\xC0", 4));
}

TEST(Paths, JoinAndSplit) {
  struct Case {
    std::string directory, name, joined, directoryOf, baseName;
  };
  // An empty directory joins to the bare name, whose directory is then "."; a trailing slash on
  // the directory is not doubled.
  const Case cases[] = {
      {"", "BASENAME", "BASENAME", ".", "BASENAME"},
      {"data", "BASENAME", "data/BASENAME", "data", "BASENAME"},
      {"data/", "BASENAME", "data/BASENAME", "data", "BASENAME"},
      {"/", "x", "/x", "/", "x"},
      {"/a/b", "c.hdr", "/a/b/c.hdr", "/a/b", "c.hdr"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JoinPath(c.directory, c.name), c.joined);
    EXPECT_EQ(DirectoryOf(c.joined), c.directoryOf) << c.joined;
    EXPECT_EQ(BaseNameOf(c.joined), c.baseName) << c.joined;
  }
}

}  // namespace
}  // namespace zelvora
