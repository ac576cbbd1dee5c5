// The data sets of a zelvora-backtest run, each read with its range before
// any work starts, and the output files, each opened before any work starts
// so that a path that cannot be written stops the run at once. Shared by the
// sweep and the walk-forward runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "backtest/combo_result.h"
#include "backtest/data_range.h"
#include "backtest/options.h"
#include "backtest/output_file.h"
#include "backtest/sweep_results.h"

namespace zelvora::backtest {

inline constexpr int kDataError = 1;
inline constexpr int kUsageError = 2;
inline constexpr int kInterrupted = 130;

// Prints "zelvora-backtest: MESSAGE" on standard error and returns `status`.
int Fail(int status, const std::string& message);
// The same for a warning or a note that changes no exit status.
void Warn(const std::string& message);

// A data set with its range, and the share of its combinations this run
// does.
struct Job {
  PriceHistory history;
  std::int32_t from = 0, to = 0;
  std::uint64_t begin = 0, end = 0;  // combinations begin..end - 1 of the grid
  std::vector<ComboResult> best;     // best first
};

// "MSFT records 2-250 (1996-01-02 to 1996-12-31)".
std::string RangeText(const Job& job);

// The data sets named (or listed, with --all) into `names`, and into `jobs`
// each that the run's share of the work touches, with its range: the work is
// the data sets times the grid, set after set, so a shard may end in one data
// set and the next begin there. A set that cannot be read or holds no such
// range stops the run, except under --all, where it is reported and the
// others go on: `damaged` then counts it. Returns 0 or an exit status.
int PrepareJobs(const Options& o, std::vector<std::string>& names, std::vector<Job>& jobs,
                int& damaged);

// The files a walk-forward or a trade list writes, open under their
// temporary names (a sweep's CSV and heat map belong to its SweepResults).
struct Outputs {
  OutputFile csv, trades;
};

// Opens the trade list, and a walk-forward's CSV; 0 or an exit status.
int OpenOutputs(const Options& o, Outputs& outputs);

// The data set's range as the table names it.
SetRange SetRangeOf(const Job& job);

// The threads to use: --threads, or every core.
unsigned ThreadCount(const Options& o);

}  // namespace zelvora::backtest
