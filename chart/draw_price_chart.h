#pragma once

#include <cstdint>

#include "model/program.h"

namespace zelvora {

// A double-line frame on the text grid, columns and rows counted from 1.
void DrawFrame(Console& console, std::int16_t left, std::int16_t right, std::int16_t top,
               std::int16_t bottom);
// The chart screen of the loaded window: frame, bars, month strip and labels.
void DrawPriceChart(Program& program);

// The height of `price` on the chart, (price - highest) x factor + 150, as a
// real: the highest high lies at y 150 and the lowest low at y 390. A flat
// window (highest = lowest) puts every price at 150.
float ChartY(const LoadedWindow& window, float price);

// The bar spacing for a window of N days: 640 / N, rounded to the nearest.
std::int16_t BarSpacing(std::int16_t windowLength);

}  // namespace zelvora
