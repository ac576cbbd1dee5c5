// What a sweep's rows make, whichever way they arrive: each data set's best
// rows for the table, the CSV of every row and the heat map. A run offers the
// rows as its sweep finds them; a merge offers the rows it reads back from
// the shards' files. Both then print and write through here, so that the two
// give the same bytes. Called by the run and the merge.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "backtest/combo_result.h"
#include "backtest/heat_map.h"
#include "backtest/options.h"
#include "backtest/output_file.h"
#include "backtest/parameter_grid.h"
#include "backtest/ranking.h"

namespace zelvora::backtest {

// A data set's range as the table and the heat map's title name it.
struct SetRange {
  std::string name;
  std::int32_t from = 0, to = 0;          // records
  std::int32_t fromDate = 0, toDate = 0;  // YYYYMMDD
};

// "MSFT records 2-250 (1996-01-02 to 1996-12-31)".
std::string RangeText(const SetRange& set);

// How many rows of each data set the table shows: the top K of one data set;
// of several, the best of each, or the top K of each with --top.
std::size_t TableRowsPerSet(const Options& options, std::size_t sets);

class SweepResults {
 public:
  // `sets` in the order the table lists them; `keep` best rows of each.
  SweepResults(const Options& options, std::vector<SetRange> sets, std::size_t keep);

  // Opens the CSV (header first) if the options ask for one; false with
  // `error` set when it cannot be made.
  bool OpenCsv(std::string& error);

  // A row of data set `set`; the rows of a data set arrive in grid order, and
  // the data sets in their order.
  void Offer(std::size_t set, const ComboResult& r);

  const std::vector<SetRange>& sets() const { return sets_; }
  // The best rows of `set`, best first.
  std::vector<ComboResult> Best(std::size_t set) const { return top_[set].Sorted(); }

  // The table of every data set's best rows.
  std::string Table() const;
  // Writes the heat map if asked for (one data set) and commits the CSV.
  // False with `error` set when a file could not be written.
  bool WriteFiles(std::string& error);

 private:
  void FlushCsv();

  const Options& options_;
  std::vector<SetRange> sets_;
  std::vector<TopK> top_;
  std::unique_ptr<HeatMap> heatMap_;
  OutputFile csv_;
  std::string csvBuffer_;
};

}  // namespace zelvora::backtest
