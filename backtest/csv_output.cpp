// CSV rows and the aligned table.
#include "backtest/csv_output.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "backtest/trade_figures.h"

namespace zelvora::backtest {

// std::to_chars with no format or precision writes the shortest text that reads back as the same
// float, and 32 bytes hold the longest such text.
std::string RealText(float value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

namespace {

// Same text as RealText, appended in place with no temporary string, for each real field of a CSV
// row.
void AppendReal(std::string& out, float value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

// 24 bytes hold any long long with its sign, which is at most 20 characters.
void AppendInt(std::string& out, long long value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

// The table's count of columns, matched by kHeader and by the cells CellsOf returns. Unlike the
// CSV, the table adds rank and total+open and leaves out gross_profit and gross_loss.
constexpr std::size_t kColumns = 21;
using Cells = std::array<std::string, kColumns>;

constexpr std::array<const char*, kColumns> kHeader = {
    "rank",        "dataset",      "from",         "to",     "x",           "y",
    "z",           "long",         "short",        "long_profit",           "short_profit",
    "total_profit", "open",        "open_profit",  "total+open",            "wins",
    "max_drawdown", "equity_drawdown", "days_in_market", "profit_factor", "average_trade"};

// "lo..hi" of a parameter over rows [first, last], or its one value.
std::string ParameterSpan(const std::vector<TableRow>& rows, std::size_t first, std::size_t last,
                          float ComboResult::*field) {
  // Needs first <= last within rows. For x values 0.5, 1 and 2 over the group this gives "0.5..2";
  // if every x is 1 it gives "1".
  float lo = rows[first].result.*field, hi = lo;
  for (std::size_t i = first + 1; i <= last; ++i) {
    lo = std::min(lo, rows[i].result.*field);
    hi = std::max(hi, rows[i].result.*field);
  }
  return lo == hi ? RealText(lo) : RealText(lo) + ".." + RealText(hi);
}

// The cells of rows [first, last], which hold the same figures.
Cells CellsOf(const std::vector<TableRow>& rows, std::size_t first, std::size_t last) {
  const TableRow& row = rows[first];
  const ComboResult& r = row.result;
  // A rank of 0 stands for the row's place, so rows[2] with rank 0 shows as 3.
  const auto rankOf = [&](std::size_t i) { return rows[i].rank != 0 ? rows[i].rank : i + 1; };
  std::string rank = std::to_string(rankOf(first));
  // A group of unranked rows 0 to 2 gives "1-3".
  if (last != first) rank += "-" + std::to_string(rankOf(last));
  // The cell order must follow kHeader. The figures come from the first row alone, since
  // SameFigures makes them equal across the group. The parameters are the exception, as
  // SameFigures ignores them, so each gets a span.
  return {rank,
          row.dataSet,
          std::to_string(row.from),
          std::to_string(row.to),
          ParameterSpan(rows, first, last, &ComboResult::x),
          ParameterSpan(rows, first, last, &ComboResult::y),
          ParameterSpan(rows, first, last, &ComboResult::z),
          std::to_string(r.longTrades),
          std::to_string(r.shortTrades),
          RealText(r.longProfit),
          RealText(r.shortProfit),
          RealText(r.ClosedProfit()),
          std::to_string(r.openPosition),
          RealText(r.openProfit),
          RealText(r.Ranking()),
          std::to_string(r.wins),
          RealText(r.maxDrawdown),
          RealText(r.equityDrawdown),
          std::to_string(r.daysInMarket),
          RealText(ProfitFactor(r)),
          RealText(AverageTrade(r))};
}

// The header is made into Cells so that widen and Line treat it like any row.
Cells HeaderCells() {
  Cells cells;
  for (std::size_t c = 0; c < kColumns; ++c) cells[c] = kHeader[c];
  return cells;
}

// Calls `group` with the first and last row of each run of rows with the
// same figures.
template <typename F>
void ForEachGroup(const std::vector<TableRow>& rows, F group) {
  // first jumps to last + 1, so each row falls in exactly one group and an empty vector makes no
  // call. Only consecutive rows merge: two equal rows with another between them show twice.
  for (std::size_t first = 0; first < rows.size();) {
    std::size_t last = first;
    while (last + 1 < rows.size() && SameFigures(rows[first], rows[last + 1])) ++last;
    group(first, last);
    first = last + 1;
  }
}

// Each width[c] must be at least cells[c].size(), or the unsigned subtraction below wraps.
// EmitTable ensures this by widening on the same cells first.
std::string Line(const Cells& cells, const std::array<std::size_t, kColumns>& width) {
  std::string out;
  for (std::size_t c = 0; c < kColumns; ++c) {
    // The data set name to the left, numbers to the right.
    const std::string pad(width[c] - cells[c].size(), ' ');
    // Columns are parted by two spaces.
    if (c > 0) out += "  ";
    // Column 1 is the data set name, padded on the right. Every other column is padded on the
    // left.
    out += c == 1 ? cells[c] + pad : pad + cells[c];
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  out += '\n';
  return out;
}

// Equal floats count as the same only with the same sign, so 0 and -0 differ, as their texts do.
// Two NaNs count as the same, since a != a holds only for NaN.
bool SameBits(float a, float b) {
  return a == b ? std::signbit(a) == std::signbit(b) : (a != a && b != b);
}

}  // namespace

// The field order is that of kCsvHeader. The data set name is written unquoted, which is why
// ParseCsvRow reads from the right.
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
  // total_profit is worked out by ClosedProfit rather than read from a stored field.
  for (float v : {r.longProfit, r.shortProfit, r.ClosedProfit()}) {
    out += ',';
    AppendReal(out, v);
  }
  out += ',';
  AppendInt(out, r.openPosition);
  out += ',';
  AppendReal(out, r.openProfit);
  out += ',';
  AppendInt(out, r.wins);
  for (float v : {r.maxDrawdown, r.equityDrawdown}) {
    out += ',';
    AppendReal(out, v);
  }
  out += ',';
  AppendInt(out, r.daysInMarket);
  // gross_profit and gross_loss come last, as later columns are only ever appended.
  for (float v : {ProfitFactor(r), AverageTrade(r), r.grossProfit, r.grossLoss}) {
    out += ',';
    AppendReal(out, v);
  }
  out += '\n';
}

namespace {

// Reads fields from the right-hand end of a row, so that a data set name
// holding a comma stays whole.
class FieldsFromTheRight {
 public:
  // Holds only a view, so the line's text must outlive this object.
  explicit FieldsFromTheRight(std::string_view line) : rest_(line) {}
  template <typename T>
  bool Next(T& value) {
    // Each call takes the text after the last comma and drops it from rest_, even when it fails to
    // parse. For "MSFT,2,10", Next(to) reads 10 and leaves "MSFT,2".
    const std::size_t comma = rest_.rfind(',');
    if (comma == std::string_view::npos) return false;
    const std::string_view field = rest_.substr(comma + 1);
    rest_ = rest_.substr(0, comma);
    const auto result = std::from_chars(field.data(), field.data() + field.size(), value);
    // Fails on an empty field or on any trailing text that is not part of a T, such as "1.5x".
    return !field.empty() && result.ec == std::errc() && result.ptr == field.data() + field.size();
  }
  std::string_view rest() const { return rest_; }

 private:
  std::string_view rest_;
};

}  // namespace

bool ParseCsvRow(std::string_view line, std::string& dataSet, std::int32_t& from, std::int32_t& to,
                 ComboResult& r) {
  // The fields are read in exactly the reverse of AppendCsvRow's order.
  FieldsFromTheRight f(line);
  float total = 0.0f, profitFactor = 0.0f, averageTrade = 0.0f;
  // Resetting r leaves every field that no column fills at its default.
  r = ComboResult{};
  // profit_factor and average_trade are worked out of the others again.
  if (!f.Next(r.grossLoss) || !f.Next(r.grossProfit) || !f.Next(averageTrade) ||
      !f.Next(profitFactor) || !f.Next(r.daysInMarket) || !f.Next(r.equityDrawdown) ||
      !f.Next(r.maxDrawdown) || !f.Next(r.wins) || !f.Next(r.openProfit) || !f.Next(r.openPosition) || !f.Next(total) || !f.Next(r.shortProfit) ||
      !f.Next(r.longProfit) || !f.Next(r.shortTrades) || !f.Next(r.longTrades) || !f.Next(r.z) ||
      !f.Next(r.y) || !f.Next(r.x) || !f.Next(to) || !f.Next(from) || f.rest().empty()) {
    // This also fails when no text is left for the name, so a row with an empty data set or too
    // few fields is refused. Extra leading fields become part of the name.
    return false;
  }
  // Whatever remains, commas included, is the name.
  dataSet = std::string(f.rest());
  return true;
}

// x, y, z and rank are not compared, so rows differing only in their parameters merge. Reals go
// through SameBits so that merged rows print the same text.
bool SameFigures(const TableRow& a, const TableRow& b) {
  const ComboResult &p = a.result, &q = b.result;
  return a.dataSet == b.dataSet && a.from == b.from && a.to == b.to &&
         p.longTrades == q.longTrades && p.shortTrades == q.shortTrades &&
         SameBits(p.longProfit, q.longProfit) && SameBits(p.shortProfit, q.shortProfit) &&
         p.openPosition == q.openPosition && SameBits(p.openProfit, q.openProfit) &&
         p.wins == q.wins && SameBits(p.maxDrawdown, q.maxDrawdown) &&
         SameBits(p.equityDrawdown, q.equityDrawdown) && p.daysInMarket == q.daysInMarket &&
         SameBits(p.grossProfit, q.grossProfit) && SameBits(p.grossLoss, q.grossLoss);
}

// Widths start at zero and grow over the header and every group's cells in the first pass. The
// second pass rebuilds the same cells to print them, so no row text is kept between passes.
void EmitTable(const std::vector<TableRow>& rows, const std::function<void(std::string_view)>& line) {
  std::array<std::size_t, kColumns> width{};
  const auto widen = [&](const Cells& cells) {
    for (std::size_t c = 0; c < kColumns; ++c) width[c] = std::max(width[c], cells[c].size());
  };
  widen(HeaderCells());
  ForEachGroup(rows, [&](std::size_t first, std::size_t last) { widen(CellsOf(rows, first, last)); });
  line(Line(HeaderCells(), width));
  ForEachGroup(rows, [&](std::size_t first, std::size_t last) {
    line(Line(CellsOf(rows, first, last), width));
  });
}

// Each line goes straight to the stream as it is made.
void WriteTable(std::FILE* out, const std::vector<TableRow>& rows) {
  EmitTable(rows, [&](std::string_view text) { std::fwrite(text.data(), 1, text.size(), out); });
}

// Gathers the same bytes WriteTable would write.
std::string FormatTable(const std::vector<TableRow>& rows) {
  std::string out;
  EmitTable(rows, [&](std::string_view text) { out.append(text); });
  return out;
}

}  // namespace zelvora::backtest
