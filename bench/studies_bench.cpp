// The three studies over a full 301-day window: the whole screen (prompt,
// values, labels, plot) and the values alone, for a short and a long period.
// The cost should stay flat as the period grows, since the sums and averages
// are carried from day to day.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "tests/doubles/memory_disk.h"
#include "tests/doubles/script_keys.h"
#include "model/program.h"
#include "indicators/indicator_panel.h"
#include "indicators/studies.h"
#include "indicators/study_values.h"

namespace zelvora {
namespace {

// The window holds records kFirst through kFirst + kWindow, which is 301 closes.
constexpr std::int32_t kFirst = 2;
constexpr std::int16_t kWindow = 300;

// Members are built in declaration order: the console from the scripted keys, files from the
// in-memory disk, and the program from both. Reordering them would hand over objects not yet
// built.
struct Window {
  testing::ScriptKeys keys;
  Console console{keys};
  testing::MemoryDisk disk;
  Files files{disk};
  Program program{console, files, {}, {}, {}};

  // Closes follow a sine wave, with the high 1.5 above the close and the low 1 below it. The
  // extremes are tracked to fill highestHigh and lowestLow.
  Window() {
    console.EnterGraphicsMode();
    const std::int32_t last = kFirst + kWindow;
    ResetWindow(program, kFirst, last);
    float highest = 0.0f, lowest = 1000000.0f;
    for (std::int32_t r = kFirst; r <= last; ++r) {
      const float close = 50.0f + 10.0f * std::sin(0.1f * static_cast<float>(r));
      program.window.series.close[r] = close;
      program.window.series.high[r] = close + 1.5f;
      program.window.series.low[r] = close - 1.0f;
      if (close + 1.5f > highest) highest = close + 1.5f;
      if (close - 1.0f < lowest) lowest = close - 1.0f;
    }
    program.window.lastRecord = static_cast<float>(last);
    program.window.windowLength = kWindow;
    program.chart.barSpacing = 2;
    program.window.highestHigh = highest;
    program.window.lowestLow = lowest;
    OpenPanel(console);
  }
};

// The answers are typed once, and Rewind replays the same keys to the study's prompts on every
// iteration.
void RunStudy(benchmark::State& state, void (*study)(Program&), const std::string& answers) {
  Window w;
  w.keys.Type(answers);
  for (auto _ : state) {
    w.keys.Rewind();
    study(w.program);
    benchmark::DoNotOptimize(w.console.screen().pixels().data());
  }
}

void BM_RateOfChange(benchmark::State& state) {
  RunStudy(state, RateOfChange, std::to_string(state.range(0)) + "\r");
}
void BM_UpDownVolatility(benchmark::State& state) {
  RunStudy(state, UpDownVolatility, std::to_string(state.range(0)) + "\r");
}
void BM_MovingAverageOscillator(benchmark::State& state) {
  // This study asks two questions: 5 first, then the benchmark's period.
  RunStudy(state, MovingAverageOscillator, "5\r" + std::to_string(state.range(0)) + "\r");
}
BENCHMARK(BM_RateOfChange)->Arg(5)->Arg(250);
BENCHMARK(BM_UpDownVolatility)->Arg(5)->Arg(250);
BENCHMARK(BM_MovingAverageOscillator)->Arg(10)->Arg(250);

void BM_VolatilityValues(benchmark::State& state) {
  Window w;
  const auto n = static_cast<std::int16_t>(state.range(0));
  for (auto _ : state) {
    // The scale is built inside the loop, so every iteration starts from the same scale.
    PanelScale scale{0.0f, 10000.0f};
    VolatilitySums v = FormVolatility(w.program.window.series, kFirst, kFirst + kWindow, n, scale);
    // Reading the last record's sum keeps the whole computation from being optimised away.
    benchmark::DoNotOptimize(v.upSum[kFirst + kWindow]);
  }
}
void BM_OscillatorValues(benchmark::State& state) {
  Window w;
  const auto nl = static_cast<std::int16_t>(state.range(0));
  for (auto _ : state) {
    OscillatorTable t = FormOscillator(w.program.window.series, kFirst, kFirst + kWindow, 5, nl);
    benchmark::DoNotOptimize(t.difference[kFirst + kWindow]);
  }
}
BENCHMARK(BM_VolatilityValues)->Arg(5)->Arg(250);
BENCHMARK(BM_OscillatorValues)->Arg(10)->Arg(250);

}  // namespace
}  // namespace zelvora
