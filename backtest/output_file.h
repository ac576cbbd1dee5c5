// An output file that appears only when it is complete: it is written under a
// temporary name beside its final name and renamed at Commit. Dropped without
// Commit (an error, Ctrl-C) it is removed, so no partial file is ever left.
// Used for the CSV, the trade list and the heat map.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace zelvora::backtest {

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() { Discard(); }

  // False with `error` set when the temporary file cannot be made.
  bool Open(const std::string& path, std::string& error);
  bool Write(std::string_view bytes);
  // Flushes, closes and renames; false with `error` set when any write failed.
  bool Commit(std::string& error);
  // Removes the temporary file (idempotent; safe from a signal's aftermath).
  void Discard();

  std::FILE* stream() { return file_; }
  bool isOpen() const { return file_ != nullptr; }
  const std::string& path() const { return path_; }

 private:
  std::string path_, temporary_;
  std::FILE* file_ = nullptr;
  bool failed_ = false;
};

}  // namespace zelvora::backtest
