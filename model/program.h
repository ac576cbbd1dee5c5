// Everything the screens share for the whole run: the session (console and
// files), the application state, the loaded window with its prices, and the
// chart's layout for the screens drawn over it.
#pragma once

#include <cstdint>
#include <string>

#include "model/chart_layout.h"
#include "model/price_series.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/numbers.h"

namespace zelvora {

// `AppState`: what the main menu and the data path dialog keep.
struct AppState {
  std::string dataPath;  // a plain prefix, ends with its separator
  float leaveFlag = 0;   // 0 clear, -1 set
};

constexpr float kFlagSet = -1.0f;
constexpr float kFlagClear = 0.0f;

// The chosen data set and the window of it that was loaded.
struct LoadedWindow {
  std::string dataSetName;        // as listed in the directory file
  float fieldsPerRecord = 0;      // 7 means the records carry an open
  float lastRecord = 0;           // last record number of the window
  std::int16_t windowLength = 0;  // N = end - start, 1 to 300
  float highestHigh = 0;
  float lowestLow = 0;
  PriceSeries series;             // records last - N to last

  // The window's day numbers: last as loaded, first = last - N.
  std::int32_t LastDay() const { return RoundToInt32(lastRecord); }
  std::int32_t FirstDay() const { return LastDay() - windowLength; }
};

struct Program {
  Console& console;
  Files& files;
  AppState state;
  LoadedWindow window;
  ChartLayout chart;
};

// Makes the window's prices and the chart's per-day layout anew for days
// first..last, every value 0: what each load starts from.
inline void ResetWindow(Program& program, std::int32_t first, std::int32_t last) {
  program.window.series.Reset(first, last);
  program.chart.closeY = DaySeries(first, last);
  program.chart.barX = DaySeries(first, last);
}

}  // namespace zelvora
