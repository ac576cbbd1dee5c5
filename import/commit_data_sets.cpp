// The lock, the directory's names, and one transaction for every file.
#include "import/commit_data_sets.h"

#include "formats/data_set.h"
#include "import/data_directory.h"
#include "import/data_set_files.h"
#include "import/file_transaction.h"

namespace zelvora::importer {

std::vector<std::string> CommitDataSets(const std::string& directory, const std::vector<PriceInput>& inputs) {
  if (Status made = EnsureDirectory(directory); !made.ok()) return {made.message()};
  // The lock file is never removed, not even from a directory this run made:
  // a run waiting for the lock holds it open, and a new lock file beside it
  // would let a third run in at once.
  DirectoryLock lock;
  if (Status locked = LockAndRecover(directory, lock, false); !locked.ok()) return {locked.message()};
  Result<formats::Directory> read = ReadDirectory(directory);
  if (!read.ok()) return {read.message()};
  formats::Directory listed = std::move(read).value();
  std::vector<std::string> clashes;
  for (const PriceInput& in : inputs) {
    if (Status clash = CaseClash(directory, listed, in.name); !clash.ok()) clashes.push_back(clash.message());
  }
  if (!clashes.empty()) return clashes;
  FileTransaction files(directory);
  for (const PriceInput& in : inputs) {
    AddName(listed, in.name);
    files.Stage(formats::RecordFileName(in.name), EncodeRecordFile(in.csv.table.rows, in.fields));
    files.Stage(formats::HeaderFileName(in.name), formats::EncodeHeaderFile(in.fields));
  }
  files.Stage(formats::kDirectoryFile, formats::EncodeDirectory(listed));
  if (Status committed = files.Commit(); !committed.ok()) return {committed.message()};
  return {};
}

std::string RecordFilePath(const std::string& directory, const std::string& name) {
  return FileTransaction(directory).PathOf(formats::RecordFileName(name));
}

}  // namespace zelvora::importer
