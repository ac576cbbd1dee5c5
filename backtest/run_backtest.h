// zelvora-backtest's run: every data set and range, the sweep of the grid (or
// the walk-forward segments), the table on standard output, and the CSV, the
// trade list and the heat map written whole. Called by the executable's main
// with its parsed options.
#pragma once

#include "backtest/options.h"

namespace zelvora::backtest {

// Returns the exit status: 0 done, 1 a data set or a file failed, 2 options
// that do not go together, 130 interrupted (no output file is left).
int RunBacktest(const Options& options);

}  // namespace zelvora::backtest
