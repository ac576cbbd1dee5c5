// What the price chart computes for the screens drawn over it: the bar spacing
// and, for each day that got a bar, its x and the pixel row of its close. The
// studies and the Profitability System read it; only the chart (and the
// oscillator, by the same rule) writes it.
#pragma once

#include <cstdint>

#include "model/day_series.h"

namespace zelvora {

// The newest day's bar stands at 630 - spacing, each older day `spacing`
// further left; the chart stops at the first day whose x falls below 10.
constexpr std::int16_t kBarXStart = 630;
constexpr std::int16_t kLeftmostBarX = 10;

// The x of `day` on the chart and in the panel alike.
inline std::int16_t BarXOf(std::int32_t lastDay, std::int32_t day, std::int16_t spacing) {
  return static_cast<std::int16_t>(kBarXStart - (lastDay - day + 1) * spacing);
}

struct ChartLayout {
  std::int16_t barSpacing = 0;  // pixels between bars: 640 / N rounded to the nearest
  DaySeries closeY;             // pixel row of the close, for days that got a bar
  DaySeries barX;               // x of the bar, for days that got a bar
};

}  // namespace zelvora
