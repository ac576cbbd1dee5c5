// --count: what a run would cost, worked out without running it: the
// combinations, the days each is stepped over, the estimated time on this
// machine's threads and instruction set, and the size of the output files.
// Called by RunBacktest instead of the sweep.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "backtest/backtest_jobs.h"
#include "backtest/options.h"

namespace zelvora::backtest {

// Combination-days one thread steps in a second with `lanes` single-precision
// lanes a vector, a conservative figure from bench/sweep.sh's grids: about
// half as many when every figure is made as when the summary's alone are.
double CombinationDaysPerSecond(std::size_t lanes, bool everyFigure);

// The estimate as printed, a line each.
std::string EstimateText(const Options& o, const std::vector<Job>& jobs, unsigned threads,
                         const std::string& instructionSet, std::size_t lanes);

// Prints the estimate for this machine; returns 0.
int PrintEstimate(const Options& o, const std::vector<Job>& jobs);

}  // namespace zelvora::backtest
