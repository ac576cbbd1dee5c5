// An output file that appears only when it is complete: the CSV, the trade
// list and the heat map are written as replacement files (platform/file_io.h),
// so a file of a run cut short (an error, Ctrl-C) is never seen, and a
// finished one is on the disk, with its directory entry, before the run says
// it is done.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/file_io.h"

namespace zelvora::backtest {

class OutputFile {
 public:
  // False with `error` set when the temporary file cannot be made.
  bool Open(const std::string& path, std::string& error) { return Done(file_.Open(path), error); }
  bool Write(std::string_view bytes) { return file_.Write(bytes).ok(); }
  // Flushes, syncs and renames; false with `error` set when any write failed.
  bool Commit(std::string& error) { return Done(file_.Commit(), error); }
  // Removes the temporary file (idempotent; safe from a signal's aftermath).
  void Discard() { file_.Discard(); }

  std::FILE* stream() { return file_.stream(); }
  bool isOpen() const { return file_.isOpen(); }
  const std::string& path() const { return file_.path(); }

 private:
  static bool Done(const Status& status, std::string& error) {
    if (!status.ok()) error = status.message();
    return status.ok();
  }
  ReplacementFile file_;
};

}  // namespace zelvora::backtest
