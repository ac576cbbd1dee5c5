// The progress bar and the interrupt flag.
#include "backtest/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace zelvora::backtest {
namespace {

// Set only by OnInterrupt and read through Interrupted(); nothing here clears it, so it stays true
// once set.
std::atomic<bool> interrupted{false};

extern "C" void OnInterrupt(int) { interrupted.store(true); }

// Rounds to the nearest whole second, then shows h:mm:ss from an hour up and m:ss below: 3725.4 s
// gives 3725, "1:02:05"; 59.6 s gives 60, "1:00".
std::string Duration(double seconds) {
  const long s = static_cast<long>(seconds + 0.5);
  char text[32];
  if (s >= 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  }
  return text;
}

// The number of columns of the terminal on standard error, or 80 when the ioctl fails or reports
// 20 columns or fewer.
int TerminalWidth() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 20) return size.ws_col;
  return 80;
}

}  // namespace

// A terminal always gets the bar, whatever logWanted says; the writer flushes each text so that a
// redraw shows at once.
Progress::Progress(std::uint64_t total, std::string what, bool logWanted)
    : Progress(total, std::move(what),
               isatty(STDERR_FILENO) == 1 ? Style::kBar : logWanted ? Style::kLog : Style::kNone,
               [] { return std::chrono::steady_clock::now(); },
               [](const std::string& text) {
                 std::fputs(text.c_str(), stderr);
                 std::fflush(stderr);
               }) {}

Progress::Progress(std::uint64_t total, std::string what, Style style, Clock clock, Writer write)
    : total_(total), what_(std::move(what)), style_(style), clock_(std::move(clock)),
      write_(std::move(write)), start_(clock_()), lastDraw_(start_) {}

std::string Progress::Line(std::uint64_t done, std::uint64_t total, double elapsed,
                           const std::string& what, int width) {
  // A total of 0 counts as finished, so the bar is full and nothing is divided by zero.
  const double fraction = total == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(total);
  char tail[96];
  // With nothing done there is no estimate, since the fraction is 0; otherwise left = elapsed /
  // fraction - elapsed, so 30 s at 25% gives 90 s.
  if (done == 0) {
    std::snprintf(tail, sizeof tail, " %3.0f%%  %s", fraction * 100.0, Duration(elapsed).c_str());
  } else {
    const double left = elapsed / fraction - elapsed;
    std::snprintf(tail, sizeof tail, " %3.0f%%  %s  about %s left", fraction * 100.0,
                  Duration(elapsed).c_str(), Duration(left).c_str());
  }
  // The 3 columns are " [" and "]"; when what and the tail leave no room, the brackets stay empty.
  const int barWidth = width - 3 - static_cast<int>(what.size()) - static_cast<int>(std::string(tail).size());
  std::string line = what + " [";
  if (barWidth > 0) {
    const int filled = static_cast<int>(fraction * barWidth);
    line += std::string(static_cast<std::size_t>(filled), '#') +
            std::string(static_cast<std::size_t>(barWidth - filled), '.');
  }
  return line + "]" + tail;
}

std::string Progress::LogLine(std::uint64_t done, std::uint64_t total, double elapsed,
                              const std::string& what) {
  const double fraction = total == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(total);
  std::string line = "zelvora-backtest: " + what + " " + std::to_string(done) + " of " +
                     std::to_string(total) + " combinations (" +
                     std::to_string(static_cast<int>(fraction * 100.0)) + "%), " +
                     Duration(elapsed) + " elapsed";
  if (done != 0) line += ", about " + Duration(elapsed / fraction - elapsed) + " left";
  return line + "\n";
}

void Progress::Advance(std::uint64_t done) {
  // done_ grows in every style, so the count stays right even when nothing is shown.
  done_ += done;
  if (style_ == Style::kNone) return;
  const auto now = clock_();
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  if (style_ == Style::kLog) {
    // A line when ten seconds have passed since the last (or the start).
    if (now - lastDraw_ < kLogInterval) return;
    lastDraw_ = now;
    write_(LogLine(done_, total_, elapsed, what_));
    return;
  }
  // The bar waits for half a second of work, then redraws at most every 100 ms.
  if (elapsed < 0.5 || now - lastDraw_ < std::chrono::milliseconds(100)) return;
  lastDraw_ = now;
  // The carriage return draws over the previous bar, and one column short of the width keeps the
  // line off the last column.
  write_("\r" + Line(done_, total_, elapsed, what_, TerminalWidth() - 1));
  drawn_ = true;
}

void Progress::Finish() {
  if (!drawn_) return;
  // A carriage return, then the escape sequence that erases to the end of the line; only bar
  // drawing sets drawn_, so log lines are never erased.
  write_("\r\033[K");
  drawn_ = false;
}

// Either signal only sets the flag, so the process keeps running until the sweep polls
// Interrupted().
void CatchInterrupts() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

const std::atomic<bool>& Interrupted() { return interrupted; }

}  // namespace zelvora::backtest
