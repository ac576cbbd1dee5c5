// The estimate of --count.
#include "backtest/estimate_run.h"

#include <algorithm>
#include <cstdio>

#include "backtest/csv_output.h"
#include "backtest/run_summary.h"
#include "backtest/simd_lanes.h"
#include "backtest/sweep_results.h"
#include "backtest/sweep.h"
#include "backtest/walk_forward.h"

namespace zelvora::backtest {
namespace {

// The mean length of an axis value's text, with its comma.
double MeanTextLength(const std::vector<float>& values) {
  // Adds one per value for its comma, and an empty axis gives 0. For {0.5, 10} this is ((3 + 1) +
  // (2 + 1)) / 2 = 3.5.
  double sum = 0.0;
  for (float v : values) sum += static_cast<double>(RealText(v).size()) + 1.0;
  return values.empty() ? 0.0 : sum / static_cast<double>(values.size());
}

// A CSV row's figures after z: trade counts, profits, drawdowns and the
// rest, at their usual length.
constexpr double kFigureBytes = 80.0;

// Steps in decimal thousands up to PB. 1234567 gives "1.2 MB", and anything under 1000 shows as
// whole bytes.
std::string Bytes(double bytes) {
  const char* units[] = {"bytes", "kB", "MB", "GB", "TB", "PB"};
  int unit = 0;
  while (bytes >= 1000.0 && unit < 5) {
    bytes /= 1000.0;
    ++unit;
  }
  char text[48];
  std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, units[unit]);
  return text;
}

// Under a second it shows two decimals, with a floor of 0.01 so that it never prints "0.00 s". Up
// to two days it shows hours, so 90000 s gives "25.0 h".
std::string Duration(double seconds) {
  char text[64];
  if (seconds < 1.0) {
    std::snprintf(text, sizeof text, "%.2f s", std::max(seconds, 0.01));
  } else if (seconds < 60.0) {
    std::snprintf(text, sizeof text, "%.1f s", seconds);
  } else if (seconds < 3600.0) {
    std::snprintf(text, sizeof text, "%.1f min", seconds / 60.0);
  } else if (seconds < 86400.0 * 2) {
    std::snprintf(text, sizeof text, "%.1f h", seconds / 3600.0);
  } else {
    std::snprintf(text, sizeof text, "%.1f days", seconds / 86400.0);
  }
  return text;
}

// The share of the grid's X values below some day's change over the job's
// range: the others open no position, and the lanes leave them out.
double EnteringShare(const Grid& grid, const Job& job) {
  // With no X values or no day stepped, nothing is left out and the share is 1.
  if (grid.x.empty() || job.to <= job.from) return 1.0;
  const PreparedDays days = PrepareDays(job.history.closes, job.history.first, job.from, job.to);
  std::size_t entering = 0;
  // For x {1, 2, 5} and a largest change of 3, two of the three enter, giving a share of 2/3.
  for (float x : grid.x) entering += x < days.largestChange ? 1 : 0;
  return static_cast<double>(entering) / static_cast<double>(grid.x.size());
}

}  // namespace

// 8 lanes give 9.6e8 combination-days a second, or 4.8e8 when every figure is made.
double CombinationDaysPerSecond(std::size_t lanes, bool everyFigure) {
  return (everyFigure ? 0.6e8 : 1.2e8) * static_cast<double>(lanes);
}

std::string EstimateText(const Options& o, const std::vector<Job>& jobs, unsigned threads,
                         const std::string& instructionSet, std::size_t lanes) {
  std::string text;
  // sizeof kCsvHeader counts its terminating null, one byte, as many as the header's line end.
  double work = 0.0, rows = 0.0, csvBytes = static_cast<double>(sizeof kCsvHeader);
  const double rowBytes = MeanTextLength(o.grid.x) + MeanTextLength(o.grid.y) +
                          MeanTextLength(o.grid.z) + kFigureBytes;
  for (const Job& job : jobs) {
    // The combinations this job covers, from begin up to but not including end.
    const std::uint64_t share = job.end - job.begin;
    std::uint64_t runs = share, days = static_cast<std::uint64_t>(job.to - job.from);
    double stepped = static_cast<double>(share);  // combinations the lanes step
    std::string what = "over " + Counted(days, "day", "days");
    if (o.train != 0) {
      // Each combination runs once per segment, and the CSV gets one row per segment, not per
      // combination.
      const std::size_t segments = WalkForwardSegmentCount(job.from, job.to, o.train, o.test);
      days = WalkForwardTrainingDays(job.from, job.to, o.train, o.test, o.anchored);
      runs = share * segments;
      what = "in " + Counted(segments, "segment", "segments") + ", " +
             Counted(days, "training day", "training days") + " in all";
      // The integer division truncates, so work is runs times the mean training days per segment.
      days = segments == 0 ? 0 : days / segments;  // per run, on average
      rows += static_cast<double>(segments);
      stepped = static_cast<double>(runs);
    } else {
      rows += static_cast<double>(share);
      // Outside walk-forward, only the combinations whose X can open a position count as stepped.
      stepped *= EnteringShare(o.grid, job);
    }
    text += RangeText(job) + ": " + Counted(runs, "combination", "combinations") + " " + what + "\n";
    work += stepped * static_cast<double>(days);
    csvBytes += static_cast<double>(share) * (rowBytes + static_cast<double>(job.history.name.size()) + 12.0);
  }
  // The rate depends on whether every figure is needed, which is judged by the ranking in
  // walk-forward and by the sweep otherwise.
  const bool everyFigure = o.train != 0 ? o.ranking.NeedsEveryFigure() : SweepsEveryFigure(o);
  const double seconds = work / (CombinationDaysPerSecond(lanes, everyFigure) * threads);
  text += "estimated time: about " + Duration(seconds) + " on " + Counted(threads, "thread", "threads") +
          " (" + instructionSet + ")\n";
  if (!o.csvPath.empty()) {
    // For walk-forward only the row count is given, with no size in bytes.
    text += o.train != 0 ? "CSV of the segments: " + Counted(static_cast<std::uint64_t>(rows), "row", "rows") + "\n"
                         : "CSV: about " + Bytes(csvBytes) + " (" +
                               Counted(static_cast<std::uint64_t>(rows), "row", "rows") + ")\n";
  }
  if (!o.heatmapPath.empty()) text += "heat map: one picture of at most 1 MB\n";
  return text;
}

int PrintEstimate(const Options& o, const std::vector<Job>& jobs) {
  const std::string target = InstructionSetName(LaneTargetName());
  // rfind with position 0 is a prefix test. An AVX-512 name gives 16 single-precision lanes, AVX2
  // gives 8, and any other gives 4.
  const std::size_t lanes = target.rfind("AVX-512", 0) == 0 ? 16 : target.rfind("AVX2", 0) == 0 ? 8 : 4;
  std::fputs(EstimateText(o, jobs, ThreadCount(o), target, lanes).c_str(), stdout);
  return 0;
}

}  // namespace zelvora::backtest
