// The command line of zelvora-backtest: data sets, range, grid, figures,
// ranking, outputs and how to run. Every fault gives one line that says what
// to do. Called by the main of zelvora-backtest.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "backtest/data_range.h"
#include "backtest/parameter_grid.h"
#include "backtest/ranking.h"
#include "platform/status.h"

namespace zelvora::backtest {

struct Options {
  std::string dataDirectory;
  bool dataGiven = false;
  std::vector<std::string> names;
  bool all = false;
  RangeRequest range;
  Grid grid;
  std::string gridSpec[3];   // --x, --y and --z as given
  std::size_t top = 10;
  bool topGiven = false;
  std::string csvPath, heatmapPath, tradesPath;
  int axisA = 0, axisB = 1;  // heat map axes: 0 x, 1 y, 2 z
  std::int32_t train = 0, test = 0;  // walk-forward; 0 for none
  bool anchored = false;             // walk-forward training from the first record
  float cost = 0.0f;                 // price points off every closed trade
  bool percent = false;              // trades as percentages of their entry close
  RankingRule ranking;
  bool rankingGiven = false;         // --rank-by or --min-trades given (a merge's own ranking)
  bool count = false;                // say what the run would cost, run nothing
  unsigned threads = 0;      // 0: every core
  std::uint64_t shard = 1, shards = 1;
  bool shardGiven = false;
  std::string topCsvPath;    // each data set's best K rows, with the shard line
  bool progress = false;     // a progress line now and then when stderr is no terminal
  bool merge = false;        // names are the shards' files to merge
};

// The range asked for, as options ("--from 2 --to 250"); shards of one sweep
// ask for the same.
std::string WindowText(const Options& options);

// Every option beyond the grid and the range that changes a row's figures or
// the ranking; shards of one sweep must agree on them.
std::string FigureOptionsText(const Options& options);
// Sets the options a FigureOptionsText gave; fails when the text is no such
// list.
Status ReadFigureOptions(const std::string& text, Options& options);

// What the command line asks for when it reads.
enum class ParseResult { kRun, kHelp, kVersion };

// Reads the command line into `options`; fails, saying what to give, on a
// command line that cannot run (exit status 2).
Result<ParseResult> ParseOptions(int argc, char** argv, Options& options);

extern const char kUsage[];

}  // namespace zelvora::backtest
