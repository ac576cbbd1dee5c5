// What a merge spends on each row of a shard's CSV beside what the run spent
// writing it: a row written, and a row read back, written again and compared,
// as the merge checks every row. Figures per 4096 rows of sweep results.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "backtest/csv_output.h"

namespace zelvora::backtest {
namespace {

std::vector<ComboResult> Rows() {
  std::vector<ComboResult> rows(4096);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const float t = static_cast<float>(i);
    ComboResult& r = rows[i];
    r.x = static_cast<float>(i / 64) * 0.05f;
    r.y = 10.0f + static_cast<float>(i / 8 % 8) * 10.0f;
    r.z = static_cast<float>(i % 8) * 0.4f;
    r.longTrades = static_cast<std::int16_t>(i % 97);
    r.shortTrades = static_cast<std::int16_t>(i % 89);
    r.longProfit = 13.0f * std::sin(t);
    r.shortProfit = 7.0f * std::cos(t * 0.7f);
    r.openPosition = static_cast<std::int16_t>(static_cast<int>(i % 3) - 1);
    r.openProfit = r.openPosition == 0 ? 0.0f : 0.3f * std::sin(t * 1.3f);
  }
  return rows;
}

void BM_CsvRowsWritten(benchmark::State& state) {
  const std::vector<ComboResult> rows = Rows();
  std::string out;
  for (auto _ : state) {
    out.clear();
    for (const ComboResult& r : rows) AppendCsvRow(out, "MSFT", 2, 5001, r);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_CsvRowsWritten)->Unit(benchmark::kMicrosecond);

void BM_CsvRowsReadBackAndChecked(benchmark::State& state) {
  std::vector<std::string> lines;
  for (const ComboResult& r : Rows()) {
    lines.emplace_back();
    AppendCsvRow(lines.back(), "MSFT", 2, 5001, r);
  }
  std::string name, again;
  for (auto _ : state) {
    for (const std::string& line : lines) {
      std::int32_t from = 0, to = 0;
      ComboResult r;
      again.clear();
      if (ParseCsvRow(std::string_view(line).substr(0, line.size() - 1), name, from, to, r)) {
        AppendCsvRow(again, name, from, to, r);
      }
      benchmark::DoNotOptimize(again == line);
    }
  }
}
BENCHMARK(BM_CsvRowsReadBackAndChecked)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelvora::backtest
