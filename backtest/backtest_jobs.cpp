// Reading the data sets and opening the output files of a run.
#include "backtest/backtest_jobs.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include "backtest/sweep.h"
#include "formats/data_set.h"
#include "formats/data_set_format.h"
#include "platform/file_io.h"

namespace zelvora::backtest {

int Fail(int status, const std::string& message) {
  std::fprintf(stderr, "zelvora-backtest: %s\n", message.c_str());
  return status;
}

// Reuses Fail for its printing and drops the status it returns.
void Warn(const std::string& message) { Fail(0, message); }

SetRange SetRangeOf(const Job& job) {
  return {job.history.name, job.from, job.to, job.history.Date(job.from), job.history.Date(job.to)};
}

std::string RangeText(const Job& job) { return RangeText(SetRangeOf(job)); }

int PrepareJobs(const Options& o, std::vector<std::string>& names, std::vector<Job>& jobs,
                int& damaged) {
  // Reset first, so the count covers only this call's sets.
  damaged = 0;
  std::string directory = o.dataDirectory;
  if (!o.dataGiven && !DefaultDataDirectory(directory)) {
    return Fail(kDataError, "no --data given and no DEFAULT.PTH here to name the data directory");
  }
  const Result<std::vector<std::string>> read = formats::ReadDataSetNames(directory);
  if (!read.ok()) return Fail(kDataError, read.message());
  const std::vector<std::string>& listed = read.value();
  // Names given without --all are checked against the listing in the loop below, so a name it
  // lacks stops the run.
  names = o.all ? listed : o.names;
  const std::string listing = JoinPath(directory, formats::kDirectoryFile);
  if (names.empty()) return Fail(kDataError, listing + " lists no data sets");
  const std::uint64_t size = o.grid.Size();
  std::uint64_t begin = 0, end = 0;
  // The work is each set's grid laid end to end, and ShareOf gives this shard the span begin..end
  // - 1. With a grid of 100, three sets and the span 150..249, set 0 is skipped, set 1 gets 50..99
  // and set 2 gets 0..49.
  ShareOf(size * names.size(), o.shard, o.shards, begin, end);
  for (std::size_t s = 0; s < names.size(); ++s) {
    const std::string& name = names[s];
    // Every name is checked against the listing before the shard test, so a bad name fails on
    // every shard.
    if (std::find(listed.begin(), listed.end(), name) == listed.end()) {
      std::string known;
      for (const std::string& n : listed) known += (known.empty() ? "" : ", ") + n;
      return Fail(kDataError, name + " is not listed in " + listing + " (it lists " + known + ")");
    }
    const std::uint64_t first = s * size;
    if (begin >= end || end <= first || begin >= first + size) continue;
    Job job;
    job.begin = std::max(begin, first) - first;
    job.end = std::min(end, first + size) - first;
    // A failed load becomes a failed range carrying its status, so one branch below handles both
    // faults.
    Result<PriceHistory> history = LoadPriceHistory(directory, name);
    const Result<RecordRange> range =
        history.ok() ? ResolveRange(history.value(), o.range) : Result<RecordRange>(history.status());
    if (!range.ok()) {
      if (!o.all) return Fail(kDataError, range.message());
      Warn(range.message() + "; going on with the other data sets");
      ++damaged;
      continue;
    }
    job.history = std::move(history).value();
    job.from = range.value().from;
    job.to = range.value().to;
    jobs.push_back(std::move(job));
  }
  // Fails only when some set was damaged and none was left. No jobs and no damage still returns 0.
  if (jobs.empty() && damaged != 0) return Fail(kDataError, "no data set could be read");
  return 0;
}

int OpenOutputs(const Options& o, Outputs& outputs) {
  // The CSV is opened here only for a walk-forward, when train is nonzero.
  if (o.train != 0 && !o.csvPath.empty()) {
    if (Status opened = outputs.csv.Open(o.csvPath); !opened.ok()) return Fail(kDataError, opened.message());
  }
  if (!o.tradesPath.empty()) {
    if (Status opened = outputs.trades.Open(o.tradesPath); !opened.ok()) return Fail(kDataError, opened.message());
  }
  return 0;
}

unsigned ThreadCount(const Options& o) {
  // hardware_concurrency may report 0, so at least one thread is used.
  return o.threads != 0 ? o.threads : std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace zelvora::backtest
