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

namespace {

// Reads fields from the right-hand end of a row, so that a data set name
// holding a comma stays whole.
class FieldsFromTheRight {
 public:
  explicit FieldsFromTheRight(std::string_view line) : rest_(line) {}
  template <typename T>
  bool Next(T& value) {
    const std::size_t comma = rest_.rfind(',');
    if (comma == std::string_view::npos) return false;
    const std::string_view field = rest_.substr(comma + 1);
    rest_ = rest_.substr(0, comma);
    const auto result = std::from_chars(field.data(), field.data() + field.size(), value);
    return !field.empty() && result.ec == std::errc() && result.ptr == field.data() + field.size();
  }
  std::string_view rest() const { return rest_; }

 private:
  std::string_view rest_;
};

}  // namespace

bool ParseCsvRow(std::string_view line, std::string& dataSet, std::int32_t& from, std::int32_t& to,
                 ComboResult& r) {
  FieldsFromTheRight f(line);
  float total = 0.0f;
  r = ComboResult{};
  if (!f.Next(r.openProfit) || !f.Next(r.openPosition) || !f.Next(total) || !f.Next(r.shortProfit) ||
      !f.Next(r.longProfit) || !f.Next(r.shortTrades) || !f.Next(r.longTrades) || !f.Next(r.z) ||
      !f.Next(r.y) || !f.Next(r.x) || !f.Next(to) || !f.Next(from) || f.rest().empty()) {
    return false;
  }
  dataSet = std::string(f.rest());
  return true;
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
