// The first line of a shard's CSV: what a merge needs to check that files
// belong to one sweep and to put them together. It is a comment line
// ("#zelvora-backtest-shard key=value ..."), so CSV readers skip it when told
// that '#' starts a comment (pandas: comment='#'; R: comment.char='#'), or
// with `grep -v '^#'` / `tail -n +2`. Values are percent-encoded, so no value
// holds a blank. Written by the run with --shard or --top-csv; read by the
// merge.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "backtest/data_range.h"
#include "platform/status.h"

namespace zelvora::backtest {

inline constexpr char kShardLineStart[] = "#zelvora-backtest-shard ";

// A data set a shard ran: its range and a digest of the records in it.
struct ShardSet {
  std::string name;
  std::int32_t from = 0, to = 0;          // records
  std::int32_t fromDate = 0, toDate = 0;  // YYYYMMDD
  std::string digest;                     // of the closes and dates from..to
};

struct ShardHeader {
  std::string version;        // of zelvora-backtest
  std::uint64_t shard = 1, shards = 1;
  std::uint64_t top = 0;      // 0: every row of the shard; K: each data set's best K
  std::uint64_t rows = 0;     // the rows that follow the CSV header
  std::uint64_t setCount = 0;  // data sets of the whole sweep
  std::string names;          // digest of their names, in order
  std::string window;         // the range asked for, as options
  std::string x, y, z;        // the grid as given
  std::string options;        // the options that change a row's figures or order
  std::vector<ShardSet> sets;  // the data sets this shard ran, in order

  std::string Format() const;  // the line, without its line end
};

// The shard line `line` read back; fails when it is no shard line or a value
// is bad.
Result<ShardHeader> ParseShardHeader(const std::string& line);

// A digest (16 hex digits) of records from..to: closes and dates.
std::string RecordsDigest(const PriceHistory& history, std::int32_t from, std::int32_t to);

// A digest of the data set names in order.
std::string NamesDigest(const std::vector<std::string>& names);

}  // namespace zelvora::backtest
