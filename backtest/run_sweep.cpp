// The sweep of a run, from the grid to the committed files.
#include "backtest/run_sweep.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>

#include "backtest/chart_command.h"
#include "backtest/csv_output.h"
#include "backtest/progress.h"
#include "backtest/run_summary.h"
#include "backtest/shard_header.h"
#include "backtest/simd_lanes.h"
#include "backtest/sweep.h"
#include "backtest/sweep_results.h"
#include "backtest/trade_list.h"
#include "platform/test_hooks.h"
#include "zelvora_version.h"

namespace zelvora::backtest {
namespace {

// A test hook (platform/test_hooks.h): ZELVORA_BACKTEST_INTERRUPT_AFTER=N sends
// this process a SIGINT once N combinations are done, as Ctrl-C would.
std::uint64_t InterruptAfter() {
  const int after = ZELVORA_TEST_HOOK_NUMBER("ZELVORA_BACKTEST_INTERRUPT_AFTER");
  return after > 0 ? static_cast<std::uint64_t>(after) : 0;
}

// The shard line of the CSV and of the top CSV (rows and top left 0).
ShardHeader ShardHeaderOf(const Options& o, const std::vector<std::string>& names,
                          const std::vector<Job>& jobs) {
  ShardHeader h;
  h.version = ZELVORA_VERSION;
  h.shard = o.shard;
  h.shards = o.shards;
  h.setCount = names.size();
  h.names = NamesDigest(names);
  h.window = WindowText(o);
  h.x = o.gridSpec[0];
  h.y = o.gridSpec[1];
  h.z = o.gridSpec[2];
  h.options = FigureOptionsText(o);
  for (const Job& job : jobs) {
    const SetRange r = SetRangeOf(job);
    h.sets.push_back({r.name, r.from, r.to, r.fromDate, r.toDate,
                      RecordsDigest(job.history, job.from, job.to)});
  }
  return h;
}

// What every sweep of the run feeds.
struct Sinks {
  SweepResults& results;
  Progress& progress;
  std::uint64_t done = 0;
  std::uint64_t interruptAfter = 0;
};

// Runs the rows of `set` kept for the table again with every figure (a sweep
// that ranks by the summary's figures makes those alone). The lanes give the
// same summary figures whatever else they make, so the ranking stays as it is.
void CompleteFigures(const PreparedDays& days, const TradeCosts& costs, std::size_t set,
                     SweepResults& results) {
  results.CompleteKept(set, [&](std::span<ComboResult> rows) {
    std::vector<float> x, y, z;
    for (const ComboResult& r : rows) {
      x.push_back(r.x);
      y.push_back(r.y);
      z.push_back(r.z);
    }
    RunLanes(days, x.data(), y.data(), z.data(), rows.size(), rows.data(), costs, true);
  });
}

// Sweeps the job's share of the grid over data set `set`; false when
// interrupted.
bool SweepJob(const Options& o, std::size_t set, Job& job, Sinks& sinks) {
  const std::uint64_t begin = job.begin, end = job.end;
  const auto started = std::chrono::steady_clock::now();
  const PreparedDays days = PrepareDays(job.history.closes, job.history.first, job.from, job.to);
  SweepOptions options;
  options.threads = ThreadCount(o);
  options.begin = begin;
  options.end = end;
  options.stop = &Interrupted();
  options.costs = {o.cost, o.percent};
  options.allFigures = sinks.results.NeedsEveryFigure();
  options.keepBest = sinks.results.RowsNeeded();
  options.ranking = o.ranking;
  const bool finished = Sweep(days, o.grid, options,
                              [&](std::span<const ComboResult> rows, std::uint64_t combinations) {
    for (const ComboResult& r : rows) sinks.results.Offer(set, r);
    sinks.progress.Advance(combinations);
    sinks.done += combinations;
    if (sinks.interruptAfter != 0 && sinks.done >= sinks.interruptAfter) std::raise(SIGINT);
  });
  if (!finished) return false;
  if (!options.allFigures) CompleteFigures(days, options.costs, set, sinks.results);
  job.best = sinks.results.Best(set);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  sinks.progress.Finish();
  std::fprintf(stderr, "zelvora-backtest: %s: %s in %.3f s (%s, %s)\n", RangeText(job).c_str(),
               Counted(end - begin, "combination", "combinations").c_str(), seconds,
               InstructionSetName(LaneTargetName()).c_str(),
               Counted(options.threads, "thread", "threads").c_str());
  if (job.best.empty()) {
    Warn(job.history.name + ": no combination has " + std::to_string(o.ranking.minTrades) +
         " closed trades or more (--min-trades)");
  } else if (const std::string edge = EdgeWarning(o.grid, job.best.front()); !edge.empty()) {
    Warn(job.history.name + ": " + edge);
  }
  return true;
}

// The trades of each data set's best combination, in data set order.
void WriteTrades(const Options& o, const std::vector<Job>& jobs, OutputFile& file) {
  std::string text = std::string(kTradesHeader) + "\n";
  const TradeCosts costs{o.cost, o.percent};
  for (const Job& job : jobs) {
    if (job.best.empty()) continue;
    const ComboResult& b = job.best.front();
    AppendTradeRows(text, job.history, b.x, b.y, b.z,
                    ListTrades(job.history, job.from, job.to, b.x, b.y, b.z, costs));
    Warn("the trades of " + job.history.name + " x " + RealText(b.x) + " y " + RealText(b.y) +
         " z " + RealText(b.z) + " go to " + o.tradesPath + "; to chart them: " +
         ChartCommand(o.dataGiven ? o.dataDirectory : "", job.history.name, job.from, job.to, b.x,
                      b.y, b.z));
  }
  file.Write(text);
}

}  // namespace

int RunSweep(const Options& o, const std::vector<std::string>& names, std::vector<Job>& jobs,
             Outputs& outputs) {
  std::vector<SetRange> sets;
  for (const Job& job : jobs) sets.push_back(SetRangeOf(job));
  SweepResults results(o, std::move(sets), TableRowsPerSet(o, names.size()));
  std::uint64_t total = 0;
  for (const Job& job : jobs) total += job.end - job.begin;
  if (o.shardGiven || !o.topCsvPath.empty()) results.SetShardHeader(ShardHeaderOf(o, names, jobs), total);
  // Every path is tried before the work starts, so a bad one costs nothing.
  if (Status opened = results.OpenFiles(); !opened.ok()) return Fail(kDataError, opened.message());
  Progress progress(total, "sweep", o.progress);
  Sinks sinks{results, progress, 0, InterruptAfter()};
  for (std::size_t s = 0; s < jobs.size(); ++s) {
    if (!SweepJob(o, s, jobs[s], sinks)) {
      progress.Finish();
      return Fail(kInterrupted, "interrupted; no output file written");
    }
  }
  results.PrintTable(stdout);
  std::fflush(stdout);
  if (outputs.trades.isOpen()) {
    WriteTrades(o, jobs, outputs.trades);
    if (Status committed = outputs.trades.Commit(); !committed.ok()) return Fail(kDataError, committed.message());
  }
  if (Status written = results.WriteFiles(); !written.ok()) return Fail(kDataError, written.message());
  return 0;
}

}  // namespace zelvora::backtest
