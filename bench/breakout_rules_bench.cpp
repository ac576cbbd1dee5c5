// The break-out engine: one window of 301 closes as the P key replays it, and
// the long generated sample series (5550 days) for batch use.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "trading/breakout_rules.h"

namespace zelvora {
namespace {

// The closes of the long generated series from the bundled samples: the
// fifth column of every row after the header.
std::vector<float> LongSampleCloses() {
  namespace fs = std::filesystem;
  const fs::path samples = fs::path(ZELVORA_SOURCE_DIR) / "samples";
  std::vector<float> closes;
  if (!fs::is_directory(samples)) return closes;
  for (const auto& entry : fs::recursive_directory_iterator(samples)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".csv" || name.find("ttrc") == std::string::npos) continue;
    std::ifstream in(entry.path());
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
      std::stringstream row(line);
      std::string field;
      for (int column = 0; column < 5 && std::getline(row, field, ','); ++column) {}
      closes.push_back(std::stof(field));
    }
    break;
  }
  return closes;
}

// A 301-day window that trades often: a slow wave with a wobble on top.
std::vector<float> Window301() {
  std::vector<float> closes;
  for (int k = 0; k < 301; ++k) {
    const float t = static_cast<float>(k);
    closes.push_back(100.0f + 20.0f * std::sin(t * 0.05f) + 3.0f * std::sin(t * 1.3f));
  }
  return closes;
}

void ReplayAll(benchmark::State& state, const std::vector<float>& closes) {
  BreakoutRules rules(closes, 1);
  BreakoutParams params;
  params.X = 2.0f;
  params.Y = 50.0f;
  params.Z = 10.0f;
  const auto last = static_cast<std::int32_t>(closes.size());
  for (auto _ : state) {
    rules.StartRun(params);
    for (std::int32_t d = 2; d <= last; ++d) benchmark::DoNotOptimize(rules.StepDay(d));
    benchmark::DoNotOptimize(rules.FinishRun());
  }
  state.counters["days"] = static_cast<double>(closes.size() - 1);
  state.counters["trades"] = rules.tally().longCount + rules.tally().shortCount;
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(closes.size() - 1));
}

void BM_BreakoutRulesWindow301(benchmark::State& state) { ReplayAll(state, Window301()); }
BENCHMARK(BM_BreakoutRulesWindow301);

void BM_BreakoutRulesLongSample(benchmark::State& state) {
  const std::vector<float> closes = LongSampleCloses();
  if (closes.size() < 2) {
    state.SkipWithError("the long generated sample series was not found under samples/");
    return;
  }
  ReplayAll(state, closes);
}
BENCHMARK(BM_BreakoutRulesLongSample);

}  // namespace
}  // namespace zelvora
