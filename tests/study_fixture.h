// A Program on an in-memory disk whose keys come from a string, with a loaded
// window set up by hand, for tests of the indicator panel and the studies.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/program.h"
#include "platform/console.h"
#include "platform/files.h"
#include "tests/doubles/memory_disk.h"
#include "tests/doubles/script_keys.h"

namespace zelvora::testing {

// One day of a hand-made window.
struct TestBar {
  float high = 0.0f, low = 0.0f, close = 0.0f;
};

struct StudyBench {
  ScriptKeys keys;
  Console console{keys};
  testing::MemoryDisk disk;
  Files files{disk};
  Program program{console, files, {}, {}, {}};

  StudyBench() { console.EnterGraphicsMode(); }

  // Loads the window first..first + bars.size() - 1 and sets the state the
  // chart would leave: window length, last record, extremes and bar spacing.
  void Load(std::int32_t first, const std::vector<TestBar>& bars, std::int16_t spacing) {
    const auto last = first + static_cast<std::int32_t>(bars.size()) - 1;
    ResetWindow(program, first, last);
    float highest = bars.front().high, lowest = bars.front().low;
    for (std::size_t k = 0; k < bars.size(); ++k) {
      const auto r = first + static_cast<std::int32_t>(k);
      program.window.series.high[r] = bars[k].high;
      program.window.series.low[r] = bars[k].low;
      program.window.series.close[r] = bars[k].close;
      if (bars[k].high > highest) highest = bars[k].high;
      if (bars[k].low < lowest) lowest = bars[k].low;
    }
    program.window.lastRecord = static_cast<float>(last);
    program.window.windowLength = static_cast<std::int16_t>(last - first);
    program.chart.barSpacing = spacing;
    program.window.highestHigh = highest;
    program.window.lowestLow = lowest;
  }

  // A window of closes only, high and low at the close.
  void LoadCloses(std::int32_t first, const std::vector<float>& closes, std::int16_t spacing) {
    std::vector<TestBar> bars;
    for (float c : closes) bars.push_back({c, c, c});
    Load(first, bars, spacing);
  }

  int At(int x, int y) const { return console.screen().At(x, y); }
  // Pixels of `colour` in the rectangle, both corners included.
  int Count(int x1, int y1, int x2, int y2, int colour) const {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) n += At(x, y) == colour;
    return n;
  }
};

}  // namespace zelvora::testing
