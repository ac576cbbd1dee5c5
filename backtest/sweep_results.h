// What a sweep's rows make, whichever way they arrive: each data set's best
// rows for the table, the CSV of every row and the heat map. A run offers the
// rows as its sweep finds them; a merge offers the rows it reads back from
// the shards' files. Both then print and write through here, so that the two
// give the same bytes. Called by the run and the merge.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "backtest/combo_result.h"
#include "backtest/csv_output.h"
#include "backtest/heat_map.h"
#include "backtest/options.h"
#include "backtest/output_file.h"
#include "backtest/parameter_grid.h"
#include "backtest/ranking.h"
#include "backtest/shard_header.h"
#include "platform/status.h"

namespace zelvora::backtest {

// A data set's range as the table and the heat map's title name it.
struct SetRange {
  std::string name;
  std::int32_t from = 0, to = 0;          // records
  std::int32_t fromDate = 0, toDate = 0;  // YYYYMMDD
};

// "MSFT records 2-250 (1996-01-02 to 1996-12-31)".
std::string RangeText(const SetRange& set);

// Whether a sweep with these options makes every figure of every row: the
// CSVs write them all; otherwise the rows the table shows get theirs after.
bool SweepsEveryFigure(const Options& options);

// How many rows of each data set the table shows: the top K of one data set;
// of several, the best of each, or the top K of each with --top.
std::size_t TableRowsPerSet(const Options& options, std::size_t sets);

class SweepResults {
 public:
  // `sets` in the order the table lists them; the table shows `keep` best
  // rows of each.
  SweepResults(const Options& options, std::vector<SetRange> sets, std::size_t keep);

  // Makes the CSV (with --shard) and the top CSV a shard's: `header`, with
  // its row counts filled in, goes first; the CSV will hold `rows` rows.
  // Before OpenFiles.
  void SetShardHeader(ShardHeader header, std::uint64_t rows);
  // Opens the CSV, the top CSV and the heat map's file the options ask for,
  // the CSVs with their headers, so that a path that cannot be written is
  // found before any work; fails when one cannot be made.
  Status OpenFiles();

  // A row of data set `set`; the rows of a data set arrive in grid order, and
  // the data sets in their order.
  void Offer(std::size_t set, const ComboResult& r);

  // Whether the rows offered need every figure: the CSVs write them all, and
  // only the totals and the trade counts rank by total or closed profit.
  // Without, a sweep makes the summary's figures alone and CompleteKept
  // fills in the rest for the rows kept.
  bool NeedsEveryFigure() const;
  // How many of each chunk's best rows Offer needs: 0 for every row (the CSV
  // and the heat map take them all), else the number of best rows kept.
  std::size_t RowsNeeded() const;
  // Lets `complete` fill in every figure of the rows of `set` kept for the
  // table; it must leave the summary's figures as they are.
  template <class Complete>
  void CompleteKept(std::size_t set, Complete complete) {
    top_[set].UpdateKept(complete);
  }

  const std::vector<SetRange>& sets() const { return sets_; }
  // The best rows of `set` the table shows, best first.
  std::vector<ComboResult> Best(std::size_t set) const;

  // The table of every data set's best rows.
  // The rows of the table: each data set's best, ranked within its data set;
  // with --percent, the best of every data set ranked together.
  std::vector<TableRow> TableRows() const;
  // The table of every data set's best rows, then the command that charts
  // the best row: as a text, or written a line at a time to `out`.
  std::string Table() const;
  void PrintTable(std::FILE* out) const;
  // Writes the heat map if asked for (one data set) and the top CSV, and
  // commits the CSV; fails when a file could not be written.
  Status WriteFiles();

 private:
  void FlushCsv();

  const Options& options_;
  std::vector<SetRange> sets_;
  std::size_t keep_;
  std::vector<TopK> top_;  // each set's best max(keep_, --top for the top CSV)
  std::unique_ptr<HeatMap> heatMap_;
  bool shard_ = false;
  ShardHeader header_;
  std::uint64_t rows_ = 0;
  OutputFile csv_, topCsv_, heatMapFile_;
  std::string csvBuffer_;
};

}  // namespace zelvora::backtest
