// All-or-nothing replacement of a few files in one directory: each new
// content goes to a temporary file beside its target first; only when all are
// written are they renamed over their targets, in the order staged. A failing
// rename puts back what the earlier renames replaced, so the directory ends
// either wholly old or wholly new. Nothing is left behind on failure.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zelvora::importer {

class FileTransaction {
 public:
  // `directory` is created on Commit when it does not exist (its parent must).
  explicit FileTransaction(std::string directory);
  ~FileTransaction();
  FileTransaction(const FileTransaction&) = delete;
  FileTransaction& operator=(const FileTransaction&) = delete;

  // The path of `name` in the directory.
  std::string PathOf(const std::string& name) const;

  // Files `name` (in the directory) to be replaced by `bytes`.
  void Stage(const std::string& name, std::string bytes);

  // Writes and renames. Returns "" or the error, naming the file.
  std::string Commit();

 private:
  struct Entry {
    std::string target, temp, backup, bytes;
    bool tempWritten = false, hadOriginal = false, backedUp = false, renamed = false;
  };
  std::string Fail(const std::string& error);

  std::string directory_;
  std::vector<Entry> entries_;
  bool createdDirectory_ = false;
};

}  // namespace zelvora::importer
