// The walk-forward of a run: for each data set its segments, the continuous
// out-of-sample replay and its table on standard output; with --csv the
// segments, with --trades the replay's trades. Called by RunBacktest.
#pragma once

#include <vector>

#include "backtest/backtest_jobs.h"
#include "backtest/options.h"

namespace zelvora::backtest {

// Returns the exit status; the files are committed only on success.
int RunWalkForwardCommand(const Options& o, std::vector<Job>& jobs, Outputs& outputs);

}  // namespace zelvora::backtest
