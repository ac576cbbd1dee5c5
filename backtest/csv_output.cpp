// CSV rows and the aligned table.
#include "backtest/csv_output.h"

#include <algorithm>
#include <charconv>

namespace zelvora::backtest {

std::string RealText(float value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

namespace {

void AppendReal(std::string& out, float value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void AppendInt(std::string& out, long long value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

}  // namespace

void AppendCsvRow(std::string& out, const std::string& dataSet, std::int32_t from, std::int32_t to,
                  const ComboResult& r) {
  out += dataSet;
  out += ',';
  AppendInt(out, from);
  out += ',';
  AppendInt(out, to);
  for (float v : {r.x, r.y, r.z}) {
    out += ',';
    AppendReal(out, v);
  }
  out += ',';
  AppendInt(out, r.longTrades);
  out += ',';
  AppendInt(out, r.shortTrades);
  for (float v : {r.longProfit, r.shortProfit, r.ClosedProfit()}) {
    out += ',';
    AppendReal(out, v);
  }
  out += ',';
  AppendInt(out, r.openPosition);
  out += ',';
  AppendReal(out, r.openProfit);
  out += '\n';
}

std::string FormatTable(const std::vector<TableRow>& rows) {
  const std::vector<std::string> header = {"rank", "dataset", "from", "to", "x", "y", "z",
                                           "long", "short", "long_profit", "short_profit",
                                           "total_profit", "open", "open_profit", "total+open"};
  std::vector<std::vector<std::string>> cells = {header};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ComboResult& r = rows[i].result;
    cells.push_back({std::to_string(i + 1), rows[i].dataSet, std::to_string(rows[i].from),
                     std::to_string(rows[i].to), RealText(r.x), RealText(r.y), RealText(r.z),
                     std::to_string(r.longTrades), std::to_string(r.shortTrades),
                     RealText(r.longProfit), RealText(r.shortProfit), RealText(r.ClosedProfit()),
                     std::to_string(r.openPosition), RealText(r.openProfit),
                     RealText(r.Ranking())});
  }
  std::vector<std::size_t> width(header.size(), 0);
  for (const auto& line : cells) {
    for (std::size_t c = 0; c < line.size(); ++c) width[c] = std::max(width[c], line[c].size());
  }
  std::string out;
  for (const auto& line : cells) {
    for (std::size_t c = 0; c < line.size(); ++c) {
      // The data set name to the left, numbers to the right.
      const std::string pad(width[c] - line[c].size(), ' ');
      if (c > 0) out += "  ";
      out += c == 1 ? line[c] + pad : pad + line[c];
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    out += '\n';
  }
  return out;
}

}  // namespace zelvora::backtest
