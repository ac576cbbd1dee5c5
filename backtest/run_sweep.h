// The sweep of a run: every combination of the grid (or of one shard) on each
// data set, offered as it comes to the results (the best kept, every row
// streamed to the CSV, the heat map filled when one is asked for); then the
// table and the command that charts its best row on standard output, the
// trades of each best combination, and the files committed. Called by
// RunBacktest.
#pragma once

#include <string>
#include <vector>

#include "backtest/backtest_jobs.h"
#include "backtest/options.h"

namespace zelvora::backtest {

// Returns the exit status; the files are committed only on success.
// `names`: every data set of the run, also those outside its share.
int RunSweep(const Options& o, const std::vector<std::string>& names, std::vector<Job>& jobs,
             Outputs& outputs);

}  // namespace zelvora::backtest
