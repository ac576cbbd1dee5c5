/*
 * Serves files from an in-memory map of path to content and logs each open and each write by path,
 * while every opened MemoryFile reports its reads into one flag map shared with the disk. OpenRead
 * copies the content when the file is opened, so a later Replace leaves the view of a file already
 * open unchanged.
 */
#include "tests/doubles/memory_disk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zelvora::testing {
namespace {

// A snapshot of a file's content at the time it was opened; it marks the file
// read when any byte is asked for.
class MemoryFile : public DiskFile {
 public:
  MemoryFile(std::string content, std::shared_ptr<std::map<std::string, bool>> flags, std::string path)
      : content_(std::move(content)), flags_(std::move(flags)), path_(std::move(path)) {}
  std::uint64_t Size() const override { return content_.size(); }
  std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t count) override {
    (*flags_)[path_] = true;
    if (offset >= content_.size()) return 0;
    // Clamps to the bytes left: with 5 bytes of content, offset 3 and count 10 copy 2.
    const std::size_t n = std::min<std::size_t>(count, content_.size() - offset);
    std::memcpy(buffer, content_.data() + offset, n);
    return n;
  }

 private:
  std::string content_;
  std::shared_ptr<std::map<std::string, bool>> flags_;
  std::string path_;
};

}  // namespace

Result<std::unique_ptr<DiskFile>> MemoryDisk::OpenRead(const std::string& path) {
  opened_.push_back(path);
  auto it = files_.find(path);
  if (it == files_.end()) return Status::SystemFailure("No such file or directory", ENOENT);
  return std::unique_ptr<DiskFile>(std::make_unique<MemoryFile>(it->second, readFlags_, path));
}

Status MemoryDisk::PrepareWrite(const std::string& path) {
  written_.push_back(path);
  files_[path];  // created empty when missing, kept otherwise
  return Status();
}

Status MemoryDisk::Replace(const std::string& path, std::string_view content) {
  written_.push_back(path);
  files_[path] = content;
  return Status();
}

std::vector<std::string> MemoryDisk::read() const {
  std::vector<std::string> names;
  for (const auto& [path, wasRead] : *readFlags_)
    if (wasRead) names.push_back(path);
  return names;
}

void MemoryDisk::ForgetLog() {
  opened_.clear();
  written_.clear();
  // Clears the shared map in place, so files opened earlier keep reporting into the same map that
  // read() scans.
  readFlags_->clear();
}

}  // namespace zelvora::testing
