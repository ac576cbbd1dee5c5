// The walk-forward of a run, from the segments to the committed files.
#include "backtest/run_walk_forward.h"

#include <cstdio>
#include <string>

#include "backtest/csv_output.h"
#include "backtest/progress.h"
#include "backtest/trade_list.h"
#include "backtest/walk_forward.h"

namespace zelvora::backtest {

namespace {

// `text` as the whole of `file`, committed; nothing to do when the file was
// not asked for.
Status WriteWhole(OutputFile& file, const std::string& text) {
  // An output that was not asked for stays closed, and this counts as written.
  if (!file.isOpen()) return Status();
  file.Write(text);
  // Nothing reaches the file until this commit, which runs only after every job has finished, so
  // an interrupted run leaves no file.
  return file.Commit();
}

}  // namespace

int RunWalkForwardCommand(const Options& o, std::vector<Job>& jobs, Outputs& outputs) {
  // The progress total is one unit per segment per grid combination: 4 segments and a grid of 25
  // give 100 for that data set.
  std::uint64_t total = 0;
  for (const Job& job : jobs) {
    total += WalkForwardSegmentCount(job.from, job.to, o.train, o.test) * o.grid.Size();
  }
  WalkForwardSettings settings;
  settings.train = o.train;
  settings.test = o.test;
  settings.anchored = o.anchored;
  settings.ranking = o.ranking;
  settings.cost = o.cost;
  settings.percent = o.percent;
  settings.threads = ThreadCount(o);
  // RunWalkForward watches this flag and returns false once it is set.
  settings.stop = &Interrupted();
  // Each text gets one header, and the rows of every data set build up under it in memory until
  // the end.
  std::string segmentsCsv = std::string(kSegmentsHeader) + "\n";
  std::string tradesCsv = std::string(kTradesHeader) + "\n";
  Progress progress(total, "walk-forward", o.progress);
  for (Job& job : jobs) {
    WalkForwardRun run;
    if (!RunWalkForward(job.history, job.from, job.to, o.grid, settings, run,
                        [&](std::uint64_t done) { progress.Advance(done); })) {
      progress.Finish();
      return Fail(kInterrupted, "interrupted; no output file written");
    }
    progress.Finish();
    // No segments means the training range used up every day of the data set.
    if (run.segments.empty()) {
      return Fail(kDataError, RangeText(job) + " has no day left after a training range of " +
                                  std::to_string(o.train) + " days");
    }
    std::printf("%s, walk-forward %d:%d%s\n%s", RangeText(job).c_str(), o.train, o.test,
                o.anchored ? " anchored" : "", FormatWalkForward(job.history, run).c_str());
    AppendSegmentRows(segmentsCsv, job.history, run);
    // Each replay trade becomes its own row, with the x, y and z of the combination that made it.
    for (const ReplayTrade& t : run.trades) AppendTradeRows(tradesCsv, job.history, t.x, t.y, t.z, {t.trade});
  }
  // The tables reach standard output before the files are written.
  std::fflush(stdout);
  if (Status written = WriteWhole(outputs.csv, segmentsCsv); !written.ok()) {
    return Fail(kDataError, written.message());
  }
  if (Status written = WriteWhole(outputs.trades, tradesCsv); !written.ok()) {
    return Fail(kDataError, written.message());
  }
  return 0;
}

}  // namespace zelvora::backtest
