// The sweep's kernels: one combination at a time through the break-out engine
// against the SIMD lanes on every instruction set this machine runs, over a
// 300-day window of the generated sample series. Figures per combination.
#include <benchmark/benchmark.h>
#include <hwy/targets.h>

#include <cmath>
#include <string>
#include <vector>

#include "backtest/simd_lanes.h"

namespace zelvora::backtest {
namespace {

// Returns days + 1 closes, since k runs from 0 to days inclusive, so Window(300) gives 301 values.
// Each is 100 plus a slow sine of amplitude 20 and a fast one of amplitude 3, so every close lies
// between 77 and 123.
std::vector<float> Window(int days) {
  std::vector<float> closes;
  for (int k = 0; k <= days; ++k) {
    const float t = static_cast<float>(k);
    closes.push_back(100.0f + 20.0f * std::sin(t * 0.05f) + 3.0f * std::sin(t * 1.3f));
  }
  return closes;
}

// 4096 combinations: x 0 to 3.15, y 10 to 90, z 0 to 3.
void Grid(std::vector<float>& x, std::vector<float>& y, std::vector<float>& z) {
  for (int i = 0; i < 4096; ++i) {
    // The three counters nest: x changes every 64 combinations, y every 8 within that, and z every
    // combination. So each of the 64 x 8 x 8 = 4096 triples occurs once. For example, i = 100
    // gives x = 1 x 0.05 = 0.05, y = 10 + (12 % 8) x 10 = 50 and z = (100 % 8) x 0.4 = 1.6.
    x.push_back(static_cast<float>(i / 64) * 0.05f);
    y.push_back(10.0f + static_cast<float>(i / 8 % 8) * 10.0f);
    z.push_back(static_cast<float>(i % 8) * 0.4f);
  }
}

void BM_Engine(benchmark::State& state) {
  const std::vector<float> closes = Window(300);
  std::vector<float> x, y, z;
  Grid(x, y, z);
  for (auto _ : state) {
    for (std::size_t i = 0; i < x.size(); ++i) {
      // Each timed iteration runs all 4096 combinations one after another. DoNotOptimize keeps
      // every result live so that the call cannot be dropped.
      benchmark::DoNotOptimize(RunEngine(closes, 0, 0, 300, x[i], y[i], z[i]));
    }
  }
  // Items per second then counts combinations rather than loop iterations, so this figure compares
  // directly with BM_Lanes.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(x.size()));
}
BENCHMARK(BM_Engine)->Unit(benchmark::kMillisecond);

void BM_Lanes(benchmark::State& state) {
  const auto targets = hwy::SupportedAndGeneratedTargets();
  // range(0) indexes the targets both built and supported here. On a machine with fewer than four,
  // the higher indices end as skipped runs instead of reading past the list.
  if (static_cast<std::size_t>(state.range(0)) >= targets.size()) {
    state.SkipWithError("no such instruction set here");
    return;
  }
  const std::int64_t target = targets[static_cast<std::size_t>(state.range(0))];
  const bool all = state.range(1) != 0;
  // Dispatch is held to this one target while the benchmark runs. Setting 0 at the end lifts the
  // restriction for the benchmarks that follow.
  hwy::SetSupportedTargetsForTest(target);
  state.SetLabel(std::string(hwy::TargetName(target)) + (all ? ", every figure" : ", summary"));
  const std::vector<float> closes = Window(300);
  // The days are prepared once, outside the timed loop, so only RunLanes is measured.
  const PreparedDays days = PrepareDays(closes, 0, 0, 300);
  std::vector<float> x, y, z;
  Grid(x, y, z);
  std::vector<ComboResult> out(x.size());
  for (auto _ : state) {
    RunLanes(days, x.data(), y.data(), z.data(), x.size(), out.data(), {}, all);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(x.size()));
  hwy::SetSupportedTargetsForTest(0);
}
// Eight runs: target index 0 to 3, each with every figure (1) and with the summary only (0).
BENCHMARK(BM_Lanes)->ArgsProduct({{0, 1, 2, 3}, {1, 0}})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelvora::backtest
