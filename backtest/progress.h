// The progress bar of a long sweep on standard error: done, rate and the
// estimated time left, redrawn at most ten times a second. It shows only when
// standard error is a terminal and the work has run for half a second, so
// short runs, pipes and logs stay clean. Also the Ctrl-C flag the sweep
// polls. Called by the command line.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace zelvora::backtest {

class Progress {
 public:
  Progress(std::uint64_t total, std::string what);
  ~Progress() { Finish(); }
  void Advance(std::uint64_t done);
  // Clears the bar, if one was drawn.
  void Finish();

  // The bar's text for `done` of `total` after `elapsed` seconds, `width`
  // columns wide (for tests).
  static std::string Line(std::uint64_t done, std::uint64_t total, double elapsed,
                          const std::string& what, int width);

 private:
  std::uint64_t total_, done_ = 0;
  std::string what_;
  bool enabled_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_, lastDraw_;
};

// Ctrl-C (SIGINT) and SIGTERM set this flag instead of killing the process,
// so that the run stops cleanly and removes its unfinished files.
void CatchInterrupts();
const std::atomic<bool>& Interrupted();

}  // namespace zelvora::backtest
