// How far a long run is, on standard error. On a terminal: a bar with done,
// rate and the estimated time left, redrawn at most ten times a second, shown
// once the work has run for half a second, so short runs stay clean. Not on a
// terminal (a pipe, a batch job's log): nothing, or with --progress a line at
// most every ten seconds. Also the Ctrl-C flag the sweep polls. Called by the
// command line.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace zelvora::backtest {

class Progress {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using Writer = std::function<void(const std::string&)>;
  enum class Style { kNone, kBar, kLog };

  // The bar on a terminal; elsewhere the log lines if `logWanted`.
  Progress(std::uint64_t total, std::string what, bool logWanted = false);
  // For tests: a given style, clock and writer of the text.
  Progress(std::uint64_t total, std::string what, Style style, Clock clock, Writer write);
  ~Progress() { Finish(); }
  void Advance(std::uint64_t done);
  // Clears the bar, if one was drawn.
  void Finish();

  // The bar's text for `done` of `total` after `elapsed` seconds, `width`
  // columns wide (for tests).
  static std::string Line(std::uint64_t done, std::uint64_t total, double elapsed,
                          const std::string& what, int width);
  // A log line, with its line end.
  static std::string LogLine(std::uint64_t done, std::uint64_t total, double elapsed,
                             const std::string& what);

  static constexpr std::chrono::seconds kLogInterval{10};

 private:
  std::uint64_t total_, done_ = 0;
  std::string what_;
  Style style_;
  Clock clock_;
  Writer write_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_, lastDraw_;
};

// Ctrl-C (SIGINT) and SIGTERM set this flag instead of killing the process,
// so that the run stops cleanly and removes its unfinished files.
void CatchInterrupts();
const std::atomic<bool>& Interrupted();

}  // namespace zelvora::backtest
