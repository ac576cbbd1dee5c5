// The rows of the results table: the CSV every combination goes to, and the
// aligned table of the best ones on standard output. Reals are the shortest
// decimal that reads back as the same single-precision real. Used by a run
// and by the merging of shards, so that both write the same bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "backtest/combo_result.h"

namespace zelvora::backtest {

// The first 13 columns are those of the first CSV layout; later columns are
// only ever appended.
inline constexpr char kCsvHeader[] =
    "dataset,from,to,x,y,z,long_trades,short_trades,long_profit,short_profit,total_profit,"
    "open_position,open_profit,wins,max_drawdown,equity_drawdown,days_in_market,profit_factor,"
    "average_trade,gross_profit,gross_loss";

// The shortest text that reads back as `value` ("0.3", "-1.5e-05", "inf").
std::string RealText(float value);

// Appends one CSV row, with its line end.
void AppendCsvRow(std::string& out, const std::string& dataSet, std::int32_t from, std::int32_t to,
                  const ComboResult& r);

// Reads back a row AppendCsvRow wrote, without its line end: false when the
// line is not such a row. The reverse of AppendCsvRow: the two change
// together, and a merge checks that the row read back writes the same bytes.
bool ParseCsvRow(std::string_view line, std::string& dataSet, std::int32_t& from, std::int32_t& to,
                 ComboResult& r);

// One row of the table on standard output.
struct TableRow {
  std::string dataSet;
  std::int32_t from = 0, to = 0;
  ComboResult result;
  std::size_t rank = 0;  // 0: its place in the table
};

// Whether two rows hold the same figures over the same range (whatever their
// parameters), so that the table shows them once.
bool SameFigures(const TableRow& a, const TableRow& b);

// The aligned table, a line at a time, with its line end: a rank column, the
// CSV's columns up to open_profit, the ranking figure total+open, then the
// later CSV columns. Consecutive rows with the same figures are shown once,
// with the range of ranks and of each parameter that gave them ("1-3",
// "0.5..2"). Two passes over the rows, so that no table is held whole.
void EmitTable(const std::vector<TableRow>& rows, const std::function<void(std::string_view)>& line);
void WriteTable(std::FILE* out, const std::vector<TableRow>& rows);
std::string FormatTable(const std::vector<TableRow>& rows);

}  // namespace zelvora::backtest
