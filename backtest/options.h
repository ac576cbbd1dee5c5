// The command line of zelvora-backtest: data sets, range, grid, outputs and
// how to run. Every fault gives one line that says what to do. Called by the
// main of zelvora-backtest.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "backtest/data_range.h"
#include "backtest/parameter_grid.h"

namespace zelvora::backtest {

struct Options {
  std::string dataDirectory;
  bool dataGiven = false;
  std::vector<std::string> names;
  bool all = false;
  RangeRequest range;
  Grid grid;
  std::size_t top = 10;
  bool topGiven = false;
  std::string csvPath, heatmapPath, tradesPath;
  int axisA = 0, axisB = 1;  // heat map axes: 0 x, 1 y, 2 z
  std::int32_t train = 0, test = 0;  // walk-forward; 0 for none
  unsigned threads = 0;      // 0: every core
  std::uint64_t shard = 1, shards = 1;
};

enum class ParseResult { kRun, kHelp, kVersion, kUsageError };

ParseResult ParseOptions(int argc, char** argv, Options& options, std::string& error);

extern const char kUsage[];

}  // namespace zelvora::backtest
