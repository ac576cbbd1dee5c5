// The import's change of several files reaches the disk in the order that
// makes a crash safe: each new file synced, and the directory synced, before
// the journal commits the change; after it, the renames and their sync.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "import/file_transaction.h"
#include "platform/directory_change.h"
#include "platform/file_io.h"
#include "tests/scratch_directory.h"
#include "tests/test_hooks_required.h"

namespace zelvora::importer {
namespace {

namespace fs = std::filesystem;

TEST(FileTransaction, EveryNewFileAndTheDirectoryAreSyncedBeforeTheCommit) {
  ZELVORA_REQUIRE_TEST_HOOKS();
#if defined(ZELVORA_TEST_HOOKS) && ZELVORA_TEST_HOOKS
  ScratchDirectory scratch("transaction");
  const std::string dir = scratch.path().string();
  ASSERT_TRUE(WriteWholeFile(JoinPath(dir, "A.ndx"), "old").ok());
  DirectoryLock lock;
  ASSERT_TRUE(lock.Take(dir, false).ok());
  FileTransaction files(dir);
  files.Stage("A.ndx", "new A");
  files.Stage("B.hdr", "new B");

  // Each call, with whether the journal (the commit) existed when it was made.
  std::vector<std::string> calls;
  const std::string journal = JoinPath(dir, kJournalFile);
  test_hooks::ObserveFileCalls([&](const std::string& call, const std::string& path) {
    calls.push_back(call + " " + BaseNameOf(path) + (fs::exists(journal) ? " committed" : ""));
  });
  const Status committed = files.Commit();
  test_hooks::ObserveFileCalls(nullptr);
  ASSERT_TRUE(committed.ok()) << committed.message();

  const std::string name = BaseNameOf(dir);
  const std::vector<std::string> expected = {
      std::string("fsync ") + kIntentFile + kNewSuffix,  // the intent, before it is renamed into place
      "fsync-directory " + name,
      std::string("fsync A.ndx") + kNewSuffix,
      std::string("fsync B.hdr") + kNewSuffix,
      "fsync-directory " + name,                // all of it on the disk before the commit
      "fsync-directory " + name + " committed",  // the journal
      "fsync-directory " + name + " committed",  // the renames over the targets
      "fsync-directory " + name,                // the journal removed: the change is over
  };
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(ReadWholeFile(JoinPath(dir, "A.ndx"), 100).value(), "new A");
  EXPECT_EQ(ReadWholeFile(JoinPath(dir, "B.hdr"), 100).value(), "new B");
#endif
}

}  // namespace
}  // namespace zelvora::importer
