// The rows of the results table: the CSV every combination goes to, and the
// aligned table of the best ones on standard output. Reals are the shortest
// decimal that reads back as the same single-precision real.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "backtest/combo_result.h"

namespace zelvora::backtest {

inline constexpr char kCsvHeader[] =
    "dataset,from,to,x,y,z,long_trades,short_trades,long_profit,short_profit,total_profit,"
    "open_position,open_profit";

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
};

// The aligned table, with a rank column and the ranking figure last.
std::string FormatTable(const std::vector<TableRow>& rows);

}  // namespace zelvora::backtest
