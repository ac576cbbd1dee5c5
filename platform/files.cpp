// Files: text items, lines, record files, and the one rule every failure goes to.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/file_io.h"
#include "platform/directory_change.h"
#include "platform/numbers.h"
#include "platform/text_items.h"

namespace zelvora {
namespace {

// Text files that the program reads are small; this bounds memory on odd input.
constexpr std::size_t kLargestTextFile = 16u << 20;

// A file of the disk. Files up to kHeldInMemory bytes are read once at open,
// so the records of a window cost no system call each.
class RealFile : public DiskFile {
 public:
  RealFile(std::FILE* file, std::uint64_t size) : file_(file), size_(size) {
    if (size_ <= kHeldInMemory) {
      held_.resize(static_cast<std::size_t>(size_));
      held_.resize(std::fread(held_.data(), 1, held_.size(), file_));
      std::fclose(file_);
      file_ = nullptr;
    }
  }
  ~RealFile() override {
    if (file_) std::fclose(file_);
  }
  std::uint64_t Size() const override { return size_; }
  std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t count) override {
    if (!file_) {
      if (offset >= held_.size()) return 0;
      const std::size_t n = std::min<std::size_t>(count, held_.size() - offset);
      std::memcpy(buffer, held_.data() + offset, n);
      return n;
    }
    if (offset >= size_ || fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) return 0;
    return std::fread(buffer, 1, count, file_);
  }

 private:
  static constexpr std::uint64_t kHeldInMemory = 4u << 20;
  std::FILE* file_;
  std::uint64_t size_;
  std::vector<char> held_;
};

class RealDiskImpl : public Disk {
 public:
  // A file of a data directory is read under the directory's shared lock,
  // as committed: between a killed import and the next run of zelvora-import
  // the files an import's journal names are read from their new files
  // (platform/directory_change.h). The program never writes there.
  Result<std::unique_ptr<DiskFile>> OpenRead(const std::string& given) override {
    SharedDirectoryLock hold(DirectoryOf(given));
    Result<std::string> committed = CommittedPathOf(given);
    if (!committed.ok()) return committed.status();
    std::string path = std::move(committed).value();
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 && errno == ENOENT && path != given) path = given;
    if (::stat(path.c_str(), &info) != 0) return Reason(errno);
    if (!S_ISREG(info.st_mode)) return Status::Failure("not a regular file");
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return Reason(errno);
    return std::unique_ptr<DiskFile>(std::make_unique<RealFile>(file, static_cast<std::uint64_t>(info.st_size)));
  }
  Status PrepareWrite(const std::string& path) override {
    // Opened as an empty file would be, but never truncated: the same errors
    // as creating it (a directory in its place, no permission), no loss.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return Reason(errno);
    ::close(fd);
    return Status();
  }

  // Through a temporary file beside the target: a crash or a full disk at
  // any moment leaves the old content or the new. The rule is shown only the
  // reason, as for every other failure.
  Status Replace(const std::string& path, std::string_view content) override {
    const Status replaced = ReplaceFile(path, content);
    if (replaced.ok() || replaced.systemError() == 0) return replaced;
    return Reason(replaced.systemError());
  }

 private:
  static Status Reason(int error) { return Status::SystemFailure(std::strerror(error), error); }
};

}  // namespace

Disk& RealDisk() {
  static RealDiskImpl disk;
  return disk;
}

FileErrorRule Files::ArmErrorRule(FileErrorRule rule) {
  std::swap(rule, rule_);
  return rule;
}

std::string DataFileName(std::string_view directory, std::string_view name) {
  std::string path(directory);
  std::replace(path.begin(), path.end(), '\\', '/');
  path += name;
  return path;
}

void Files::WithRule(const std::function<std::optional<FileFailure>()>& attempt) {
  for (;;) {
    const auto failure = attempt();
    if (!failure || !rule_ || !rule_(*failure)) return;
  }
}

void Files::OpenForReading(const std::string& directory, std::string_view name) {
  WithRule([&]() -> std::optional<FileFailure> {
    CloseAll();
    path_ = DataFileName(directory, name);
    Result<std::unique_ptr<DiskFile>> opened = disk_.OpenRead(path_);
    if (!opened.ok()) return FileFailure{path_, "cannot be opened: " + opened.message()};
    const std::unique_ptr<DiskFile> file = std::move(opened).value();
    const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(file->Size(), kLargestTextFile));
    text_.assign(size, '\0');
    text_.resize(file->ReadAt(0, text_.data(), size));
    textPos_ = 0;
    textEnd_ = text_.find_last_not_of(" \t\r\n") + 1;  // 0 for a blank file
    mode_ = Mode::kText;
    return std::nullopt;
  });
}

std::string Files::NextItem() {
  std::string item;
  WithRule([&]() -> std::optional<FileFailure> {
    if (mode_ != Mode::kText) return FileFailure{path_, "is not open for reading"};
    TextItemCursor at{textPos_};
    item = std::string(NextTextItem(text_, at));
    textPos_ = at.pos;
    return std::nullopt;
  });
  return item;
}

float Files::ReadNumber() {
  float value = 0.0f;
  if (!ParseReal(NextItem(), value)) value = 0.0f;
  return value;
}

std::string Files::ReadText() { return NextItem(); }

bool Files::AtEndOfFile() const {
  return mode_ != Mode::kText || textPos_ >= textEnd_;
}

void Files::OpenForWriting(const std::string& directory, std::string_view name) {
  WithRule([&]() -> std::optional<FileFailure> {
    CloseAll();
    path_ = DataFileName(directory, name);
    if (Status prepared = disk_.PrepareWrite(path_); !prepared.ok()) {
      return FileFailure{path_, "cannot be written: " + prepared.message()};
    }
    mode_ = Mode::kWrite;
    lines_.clear();
    return std::nullopt;
  });
}

void Files::WriteLine(std::string_view text) {
  WithRule([&]() -> std::optional<FileFailure> {
    if (mode_ != Mode::kWrite) return FileFailure{path_, "is not open for writing"};
    lines_.append(text);
    lines_ += '\n';
    return std::nullopt;
  });
}

void Files::OpenRecordFile(const std::string& directory, std::string_view name, std::int32_t length) {
  WithRule([&]() -> std::optional<FileFailure> {
    CloseAll();
    path_ = DataFileName(directory, name);
    if (!IsRecordLength(length)) {
      return FileFailure{path_, "has no usable record length (" + std::to_string(length) + ")"};
    }
    Result<std::unique_ptr<DiskFile>> opened = disk_.OpenRead(path_);
    if (!opened.ok()) return FileFailure{path_, "cannot be opened: " + opened.message()};
    records_ = std::move(opened).value();
    recordLength_ = length;
    record_.assign(static_cast<std::size_t>(length), 0);
    mode_ = Mode::kRecords;
    return std::nullopt;
  });
}

void Files::ReadRecord(std::int32_t k) {
  WithRule([&]() -> std::optional<FileFailure> {
    std::fill(record_.begin(), record_.end(), 0);
    if (mode_ != Mode::kRecords) return FileFailure{path_, "is not open as a record file"};
    if (k >= 1) {
      const std::uint64_t offset = static_cast<std::uint64_t>(k - 1) * static_cast<std::uint64_t>(recordLength_);
      records_->ReadAt(offset, record_.data(), record_.size());
    }
    return std::nullopt;
  });
}

std::int16_t Files::RecordInteger() const {
  if (record_.size() < 2) return 0;
  return static_cast<std::int16_t>(LoadLe16({record_.data(), record_.size()}, 0));
}

float Files::RecordReal(std::int32_t field) const {
  const std::int64_t start = 4 * static_cast<std::int64_t>(field) - 4;
  if (start < 0 || start + 4 > static_cast<std::int64_t>(record_.size())) return 0.0f;
  return LoadLeFloat({record_.data(), record_.size()}, static_cast<std::size_t>(start));
}

void Files::ReportFailure(const FileFailure& failure) {
  if (rule_) rule_(failure);
}

void Files::CloseAll() {
  if (mode_ == Mode::kWrite) {
    // Closed first, so that the rule, should it run, finds no file open.
    const std::string lines = std::move(lines_), path = path_;
    lines_.clear();
    mode_ = Mode::kNone;
    WithRule([&]() -> std::optional<FileFailure> {
      if (Status replaced = disk_.Replace(path, lines); !replaced.ok()) {
        return FileFailure{path, "cannot be written: " + replaced.message()};
      }
      return std::nullopt;
    });
  }
  mode_ = Mode::kNone;
  records_.reset();
  text_.clear();
  textPos_ = 0;
  textEnd_ = 0;
}

void Files::Abandon() {
  if (mode_ == Mode::kWrite) mode_ = Mode::kNone;
  lines_.clear();
  CloseAll();
}

}  // namespace zelvora
