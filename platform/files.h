// Files as the program logic sees them: text files read item by item, a line
// written, fixed-length record files, and one rule for every failure.
// One file is open at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace zelvora {

// One open file of the disk, for reading at any offset.
class DiskFile {
 public:
  virtual ~DiskFile() = default;
  virtual std::uint64_t Size() const = 0;
  // Reads up to `count` bytes at `offset`; returns how many were read.
  virtual std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t count) = 0;
};

// The disk under Files: the real one, or the in-memory twin of the tests
// (tests/doubles/memory_disk.h). A failure's message is the reason alone
// ("No such file or directory"): the file-error rule shows the file's name
// beside it.
class Disk {
 public:
  virtual ~Disk() = default;
  // Opens an existing file for reading.
  virtual Result<std::unique_ptr<DiskFile>> OpenRead(const std::string& path) = 0;
  // Makes sure the file can be written, creating it empty when it is missing;
  // an existing file keeps its content.
  virtual Status PrepareWrite(const std::string& path) = 0;
  // Replaces the file's whole content at once: whatever happens, the file
  // holds either its old content or the new one.
  virtual Status Replace(const std::string& path, std::string_view content) = 0;
};

// The disk of this machine, names used as given (relative to the working directory).
Disk& RealDisk();

// The name of file `name` under the data path `directory`: the two joined
// directly, nothing inserted, and every backslash of the directory turned into
// a slash. On this system a backslash separates directories in the data path,
// so that data\ and C:\DATA\ (the form the data path dialog asks for) name
// directories; the path itself is kept and shown as typed.
std::string DataFileName(std::string_view directory, std::string_view name);

struct FileFailure {
  std::string file;  // the full name, as built
  std::string why;   // what went wrong, for people
};

// The file-error rule: called for every failure. Returns true when the failed
// operation is to be tried again, false to go on after it with nothing read.
using FileErrorRule = std::function<bool(const FileFailure&)>;

class Files {
 public:
  explicit Files(Disk& disk) : disk_(disk) {}

  // Puts a rule in force; returns the one it replaces.
  FileErrorRule ArmErrorRule(FileErrorRule rule);

  // Every name is DataFileName(directory, name). The directory is read
  // again when a failed operation is tried again, so a newly typed path counts.
  void OpenForReading(const std::string& directory, std::string_view name);
  // The next item: it ends at a comma or a line end, blanks around it are
  // dropped, and a double-quoted item may hold commas. Past the end: 0 or "".
  float ReadNumber();
  std::string ReadText();
  bool AtEndOfFile() const;

  // A file open for writing keeps its old content until it is closed: the
  // lines are collected, and closing stores them all at once (a failure then
  // goes to the rule like any other).
  void OpenForWriting(const std::string& directory, std::string_view name);
  void WriteLine(std::string_view text);

  // Records of `length` bytes, numbered from 1. Outside 1..32767 is a failure.
  void OpenRecordFile(const std::string& directory, std::string_view name, std::int32_t length);
  // A record below 1 or past the end reads as all zero bytes.
  void ReadRecord(std::int32_t k);
  std::int16_t RecordInteger() const;     // bytes 1-2, little-endian
  float RecordReal(std::int32_t field) const;  // bytes 4k-3..4k, IEEE single, little-endian

  void CloseAll();
  // The run was cut short: lines collected for a file open for writing are
  // dropped, and the file keeps its old content. Then closes all.
  void Abandon();
  bool IsOpen() const { return mode_ != Mode::kNone; }
  // Hands a failure that the caller found in a file's content to the rule.
  void ReportFailure(const FileFailure& failure);

 private:
  enum class Mode { kNone, kText, kWrite, kRecords };
  // Runs `attempt` until it succeeds or the rule says go on; attempt returns
  // the failure, if any.
  void WithRule(const std::function<std::optional<FileFailure>()>& attempt);
  std::string NextItem();

  Disk& disk_;
  FileErrorRule rule_;
  Mode mode_ = Mode::kNone;
  std::string path_;
  std::string text_;
  std::size_t textPos_ = 0;
  std::size_t textEnd_ = 0;  // just past the last character that is not blank or a line end
  std::string lines_;        // written to the file open for writing, stored when it is closed
  std::unique_ptr<DiskFile> records_;
  std::int32_t recordLength_ = 0;
  std::vector<char> record_;
};

}  // namespace zelvora
