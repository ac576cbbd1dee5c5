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
#include "platform/status.h"

namespace zelvora::backtest {

class OutputFile {
 public:
  // Makes the temporary file.
  Status Open(const std::string& path) { return file_.Open(path); }
  // Buffered. A failure is kept by the stream and given by Commit, which
  // every writer reaches, so the rows need not each be checked.
  void Write(std::string_view bytes) { static_cast<void>(file_.Write(bytes)); }
  // Flushes, syncs and renames; fails when any write failed.
  Status Commit() { return file_.Commit(); }
  // Removes the temporary file (idempotent; safe from a signal's aftermath).
  void Discard() { file_.Discard(); }

  std::FILE* stream() { return file_.stream(); }
  bool isOpen() const { return file_.isOpen(); }
  const std::string& path() const { return file_.path(); }

 private:
  ReplacementFile file_;
};

}  // namespace zelvora::backtest
