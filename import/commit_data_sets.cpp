// The lock, the directory's names, and one transaction for every file.
#include "import/commit_data_sets.h"

#include "formats/data_set.h"
#include "import/data_directory.h"
#include "import/data_set_files.h"
#include "import/file_transaction.h"

namespace zelvora::importer {

std::vector<std::string> CommitDataSets(const std::string& directory, const std::vector<PriceInput>& inputs) {
  if (std::string error = EnsureDirectory(directory); !error.empty()) return {error};
  // The lock file is never removed, not even from a directory this run made:
  // a run waiting for the lock holds it open, and a new lock file beside it
  // would let a third run in at once.
  DirectoryLock lock;
  if (std::string error = LockAndRecover(directory, lock, false); !error.empty()) return {error};
  formats::Directory listed;
  if (std::string error = ReadDirectory(directory, listed); !error.empty()) return {error};
  std::vector<std::string> clashes;
  for (const PriceInput& in : inputs) {
    if (std::string error = CaseClash(directory, listed, in.name); !error.empty()) clashes.push_back(error);
  }
  if (!clashes.empty()) return clashes;
  FileTransaction files(directory);
  for (const PriceInput& in : inputs) {
    AddName(listed, in.name);
    files.Stage(formats::RecordFileName(in.name), EncodeRecordFile(in.csv.table.rows, in.fields));
    files.Stage(formats::HeaderFileName(in.name), formats::EncodeHeaderFile(in.fields));
  }
  files.Stage(formats::kDirectoryFile, formats::EncodeDirectory(listed));
  if (std::string error = files.Commit(); !error.empty()) return {error};
  return {};
}

std::string RecordFilePath(const std::string& directory, const std::string& name) {
  return FileTransaction(directory).PathOf(formats::RecordFileName(name));
}

}  // namespace zelvora::importer
