// The whole zelvora-backtest run over parsed options: merge shards, or read
// the data sets and their ranges, open every output file, then sweep or walk
// forward (or only say what that would cost).
#include "backtest/run_backtest.h"

#include <string>
#include <vector>

#include "backtest/backtest_jobs.h"
#include "backtest/estimate_run.h"
#include "backtest/merge_shards.h"
#include "backtest/options.h"
#include "backtest/progress.h"
#include "backtest/run_sweep.h"
#include "backtest/run_walk_forward.h"

namespace zelvora::backtest {

int RunBacktest(const Options& o) {
  if (o.merge) return MergeShards(o);
  std::vector<std::string> names;
  std::vector<Job> jobs;
  int damaged = 0;
  if (const int status = PrepareJobs(o, names, jobs, damaged); status != 0) return status;
  if (!o.heatmapPath.empty() && names.size() != 1) {
    return Fail(kUsageError, "--heatmap draws one data set; name one");
  }
  if (o.count) return PrintEstimate(o, jobs);
  CatchInterrupts();
  // Every path is tried before the work starts, so a bad one costs nothing.
  Outputs outputs;
  if (const int status = OpenOutputs(o, outputs); status != 0) return status;
  const int status =
      o.train != 0 ? RunWalkForwardCommand(o, jobs, outputs) : RunSweep(o, names, jobs, outputs);
  if (status == 0 && damaged != 0) {
    return Fail(kDataError, std::string(damaged == 1 ? "1 data set" : std::to_string(damaged) + " data sets") +
                                " could not be read; the others ran (see above)");
  }
  return status;
}

}  // namespace zelvora::backtest
