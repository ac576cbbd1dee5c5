// The surface and the chart: clearing, filling the text grid, styled lines,
// writing a snapshot, and drawing a 301-bar chart.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "tests/doubles/memory_disk.h"
#include "tests/doubles/script_keys.h"
#include "model/program.h"
#include "chart/draw_price_chart.h"
#include "backends/snapshot.h"

namespace zelvora {
namespace {

// As in Window, the declaration order lets each member be built from ones already made.
struct Screen {
  testing::ScriptKeys keys;
  Console console{keys};
  testing::MemoryDisk disk;
  Files files{disk};
  Program program{console, files, {}, {}, {}};
};

void BM_ClearScreen(benchmark::State& state) {
  Screen s;
  for (auto _ : state) {
    s.console.ClearScreen();
    benchmark::DoNotOptimize(s.console.screen().pixels().data());
  }
}
BENCHMARK(BM_ClearScreen);

void BM_FillTextGrid(benchmark::State& state) {
  Screen s;
  const std::string line(80, 'W');
  for (auto _ : state) {
    // This fills 30 rows of 80 characters each.
    for (int row = 1; row <= 30; ++row) {
      s.console.Locate(row, 1);
      s.console.Print(line);
    }
    benchmark::DoNotOptimize(s.console.screen().pixels().data());
  }
}
BENCHMARK(BM_FillTextGrid);

void BM_600StyledLines(benchmark::State& state) {
  Screen s;
  s.console.SetViewport(10, 16, 630, 115, kRed);
  const std::uint16_t styles[] = {0xFFFF, 0x8888, 0xCCCC};
  for (auto _ : state) {
    // Colour cycles through indices 0 to 15 and the style through three masks. Each line runs
    // corner to corner across the full 640 by 480 screen while the viewport is set.
    for (int k = 0; k < 600; ++k) {
      s.console.Line(static_cast<float>(k % 640), 0.0f, static_cast<float>(639 - k % 640), 479.0f,
                     k % 16, styles[k % 3]);
    }
    benchmark::DoNotOptimize(s.console.screen().pixels().data());
  }
}
BENCHMARK(BM_600StyledLines);

void BM_WriteSnapshot(benchmark::State& state) {
  Screen s;
  const std::string line(80, 'W');
  // Only odd rows are printed, leaving the grid half full.
  for (int row = 1; row <= 30; row += 2) {
    s.console.Locate(row, 1);
    s.console.Print(line);
  }
  const auto dir = std::filesystem::temp_directory_path();
  for (auto _ : state) {
    // Each iteration rewrites the same file name, and a failed write stops the benchmark with its
    // message.
    const Status written = WriteSnapshot(s.console.screen(), dir, "zelvora-bench-snapshot");
    if (!written.ok()) state.SkipWithError(written.message().c_str());
  }
  // Both files the snapshot writes are removed afterwards.
  std::filesystem::remove(dir / "zelvora-bench-snapshot.png");
  std::filesystem::remove(dir / "zelvora-bench-snapshot.txt");
}
BENCHMARK(BM_WriteSnapshot)->Unit(benchmark::kMicrosecond);

void BM_DrawPriceChart300(benchmark::State& state) {
  Screen s;
  LoadedWindow& a = s.program.window;
  a.dataSetName = "BENCH";
  a.fieldsPerRecord = 7.0f;
  a.windowLength = 300;
  a.lastRecord = 302.0f;
  // ResetWindow comes before the extremes are set and the series is filled, so its reset does not
  // undo them.
  ResetWindow(s.program, 2, 302);
  // Starting the high at 0 and the low at a large value lets the first record replace both.
  a.highestHigh = 0.0f;
  a.lowestLow = 1000000.0f;
  for (std::int32_t r = 2; r <= 302; ++r) {
    const float mid = 50.0f + 10.0f * std::sin(static_cast<float>(r) / 20.0f);
    s.program.window.series.date[r] = static_cast<float>(10000 + (r / 21 + 1) * 100 + r % 21 + 1);
    s.program.window.series.open[r] = mid;
    s.program.window.series.high[r] = mid + 1.0f;
    s.program.window.series.low[r] = mid - 1.0f;
    s.program.window.series.close[r] = mid + 0.5f;
    if (mid + 1.0f > a.highestHigh) a.highestHigh = mid + 1.0f;
    if (mid - 1.0f < a.lowestLow) a.lowestLow = mid - 1.0f;
  }
  for (auto _ : state) {
    DrawPriceChart(s.program);
    benchmark::DoNotOptimize(s.console.screen().pixels().data());
  }
}
BENCHMARK(BM_DrawPriceChart300)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelvora
