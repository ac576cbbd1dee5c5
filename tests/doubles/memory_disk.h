// The in-memory twin of the disk, for tests, benchmarks and fuzz targets: file
// name to content, and a log of every file opened, read and written, so that a
// test can say which files an operation touched.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace zelvora::testing {

class MemoryDisk : public Disk {
 public:
  Result<std::unique_ptr<DiskFile>> OpenRead(const std::string& path) override;
  Status PrepareWrite(const std::string& path) override;
  Status Replace(const std::string& path, std::string_view content) override;

  std::map<std::string, std::string>& files() { return files_; }

  // What was done, in order: each entry names its file.
  const std::vector<std::string>& opened() const { return opened_; }   // OpenRead, found or not
  const std::vector<std::string>& written() const { return written_; }  // PrepareWrite and Replace
  // Names of the files whose content was read at least once.
  std::vector<std::string> read() const;
  // Every file the disk was asked about, in any way.
  bool Untouched() const { return opened_.empty() && written_.empty(); }
  void ForgetLog();

 private:
  std::map<std::string, std::string> files_;
  std::vector<std::string> opened_, written_;
  std::shared_ptr<std::map<std::string, bool>> readFlags_ = std::make_shared<std::map<std::string, bool>>();
};

}  // namespace zelvora::testing
