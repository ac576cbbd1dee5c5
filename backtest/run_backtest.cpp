// The whole zelvora-backtest run over parsed options: read the data sets and
// their ranges, sweep or walk forward, then print the table and write the
// files asked for, each whole or not at all.
#include "backtest/run_backtest.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "backtest/csv_output.h"
#include "backtest/data_range.h"
#include "backtest/heat_map.h"
#include "backtest/merge_shards.h"
#include "backtest/options.h"
#include "backtest/output_file.h"
#include "backtest/progress.h"
#include "backtest/ranking.h"
#include "backtest/shard_header.h"
#include "backtest/simd_lanes.h"
#include "backtest/sweep.h"
#include "backtest/sweep_results.h"
#include "backtest/trade_list.h"
#include "backtest/walk_forward.h"
#include "formats/data_set.h"
#include "formats/data_set_format.h"
#include "formats/stored_dates.h"
#include "platform/file_io.h"
#include "platform/test_hooks.h"
#include "zelvora_version.h"

namespace zelvora::backtest {
namespace {

constexpr int kDataError = 1;
constexpr int kUsageError = 2;
constexpr int kInterrupted = 130;

int Fail(int status, const std::string& message) {
  std::fprintf(stderr, "zelvora-backtest: %s\n", message.c_str());
  return status;
}

// A data set with its range, checked before any work starts, and the share
// of its combinations this run does.
struct Job {
  PriceHistory history;
  std::int32_t from = 0, to = 0;
  std::uint64_t begin = 0, end = 0;  // combinations begin..end - 1 of the grid
  std::vector<ComboResult> best;  // best first
};

SetRange SetRangeOf(const Job& job) {
  return {job.history.name, job.from, job.to, job.history.Date(job.from), job.history.Date(job.to)};
}

std::string RangeText(const Job& job) { return RangeText(SetRangeOf(job)); }

// Reads the names and every data set with its range that the run's share of
// the work touches: the work is the data sets times the grid, set after set,
// so a shard may end in one data set and the next begin there. 0 or an exit
// status.
int PrepareJobs(const Options& o, std::vector<std::string>& names, std::vector<Job>& jobs) {
  std::string directory = o.dataDirectory;
  if (!o.dataGiven && !DefaultDataDirectory(directory)) {
    return Fail(kDataError, "no --data given and no DEFAULT.PTH here to name the data directory");
  }
  const formats::DataSetNames listed = formats::ReadDataSetNames(directory);
  if (!listed.error.empty()) return Fail(kDataError, listed.error);
  names = o.all ? listed.names : o.names;
  if (names.empty()) return Fail(kDataError, JoinPath(directory, formats::kDirectoryFile) + " lists no data sets");
  const std::uint64_t size = o.grid.Size();
  std::uint64_t begin = 0, end = 0;
  ShareOf(size * names.size(), o.shard, o.shards, begin, end);
  for (std::size_t s = 0; s < names.size(); ++s) {
    const std::string& name = names[s];
    if (std::find(listed.names.begin(), listed.names.end(), name) == listed.names.end()) {
      std::string known;
      for (const std::string& n : listed.names) known += (known.empty() ? "" : ", ") + n;
      return Fail(kDataError, name + " is not listed in " + JoinPath(directory, formats::kDirectoryFile) +
                                  " (it lists " + known + ")");
    }
    const std::uint64_t first = s * size;
    if (begin >= end || end <= first || begin >= first + size) continue;
    Job job;
    job.begin = std::max(begin, first) - first;
    job.end = std::min(end, first + size) - first;
    std::string error;
    if (!LoadPriceHistory(directory, name, job.history, error) ||
        !ResolveRange(job.history, o.range, job.from, job.to, error)) {
      return Fail(kDataError, error);
    }
    jobs.push_back(std::move(job));
  }
  return 0;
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

// A test hook (platform/test_hooks.h): ZELVORA_BACKTEST_INTERRUPT_AFTER=N sends
// this process a SIGINT once N combinations are done, as Ctrl-C would.
std::uint64_t InterruptAfter() {
  const int after = ZELVORA_TEST_HOOK_NUMBER("ZELVORA_BACKTEST_INTERRUPT_AFTER");
  return after > 0 ? static_cast<std::uint64_t>(after) : 0;
}

}  // namespace

int RunBacktest(const Options& o) {
  if (o.merge) return MergeShards(o);
  std::vector<std::string> names;
  std::vector<Job> jobs;
  if (const int status = PrepareJobs(o, names, jobs); status != 0) return status;
  if (!o.heatmapPath.empty() && names.size() != 1) {
    return Fail(kUsageError, "--heatmap draws one data set; name one");
  }
  const unsigned threads = o.threads != 0 ? o.threads : std::max(1u, std::thread::hardware_concurrency());
  CatchInterrupts();
  const std::atomic<bool>& stop = Interrupted();

  OutputFile tradesFile;
  std::string error;
  if (!o.tradesPath.empty() && !tradesFile.Open(o.tradesPath, error)) return Fail(kDataError, error);

  // Walk-forward: its own table per data set.
  if (o.train != 0) {
    std::uint64_t total = 0;
    for (const Job& job : jobs) {
      total += WalkForwardSegmentCount(job.from, job.to, o.train, o.test) * o.grid.Size();
    }
    Progress progress(total, "walk-forward", o.progress);
    for (Job& job : jobs) {
      std::vector<WalkForwardSegment> segments;
      if (!RunWalkForward(job.history, job.from, job.to, o.train, o.test, o.grid, threads, &stop,
                          segments, [&](std::uint64_t done) { progress.Advance(done); })) {
        progress.Finish();
        return Fail(kInterrupted, "interrupted; nothing written");
      }
      progress.Finish();
      if (segments.empty()) {
        return Fail(kDataError, RangeText(job) + " has no day left after a training range of " +
                                    std::to_string(o.train) + " days");
      }
      std::printf("%s, walk-forward %d:%d\n%s", RangeText(job).c_str(), o.train, o.test,
                  FormatWalkForward(job.history, segments).c_str());
    }
    return 0;
  }

  const std::uint64_t interruptAfter = InterruptAfter();
  std::uint64_t done = 0;
  std::vector<SetRange> sets;
  for (const Job& job : jobs) sets.push_back(SetRangeOf(job));
  SweepResults results(o, std::move(sets), TableRowsPerSet(o, names.size()));
  std::uint64_t total = 0;
  for (const Job& job : jobs) total += job.end - job.begin;
  if (o.shardGiven || !o.topCsvPath.empty()) results.SetShardHeader(ShardHeaderOf(o, names, jobs), total);
  if (!results.OpenFiles(error)) return Fail(kDataError, error);
  Progress progress(total, "sweep", o.progress);
  for (std::size_t s = 0; s < jobs.size(); ++s) {
    Job& job = jobs[s];
    const auto started = std::chrono::steady_clock::now();
    const PreparedDays days = PrepareDays(job.history.closes, job.history.first, job.from, job.to);
    SweepOptions options;
    options.threads = threads;
    options.begin = job.begin;
    options.end = job.end;
    options.stop = &stop;
    const bool finished = Sweep(days, o.grid, options, [&](std::span<const ComboResult> rows) {
      for (const ComboResult& r : rows) results.Offer(s, r);
      progress.Advance(rows.size());
      done += rows.size();
      if (interruptAfter != 0 && done >= interruptAfter) std::raise(SIGINT);
    });
    if (!finished) {
      progress.Finish();
      return Fail(kInterrupted, "interrupted; no output file written");
    }
    job.best = results.Best(s);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    progress.Finish();
    std::fprintf(stderr, "zelvora-backtest: %s: %llu combinations in %.3f s (%s, %u threads)\n",
                 RangeText(job).c_str(), static_cast<unsigned long long>(job.end - job.begin), seconds,
                 LaneTargetName(), threads);
  }
  std::fputs(results.Table().c_str(), stdout);

  if (tradesFile.isOpen()) {
    std::string text = std::string(kTradesHeader) + "\n";
    for (const Job& job : jobs) {
      if (job.best.empty()) continue;
      const ComboResult& b = job.best.front();
      AppendTradeRows(text, job.history, b.x, b.y, b.z,
                      ListTrades(job.history, job.from, job.to, b.x, b.y, b.z));
    }
    tradesFile.Write(text);
    if (!tradesFile.Commit(error)) return Fail(kDataError, error);
  }
  if (!results.WriteFiles(error)) return Fail(kDataError, error);
  return 0;
}

}  // namespace zelvora::backtest

