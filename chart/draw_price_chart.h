#pragma once

#include <cstdint>

#include "app/program.h"

namespace zelvora {

// A double-line frame on the text grid, columns and rows counted from 1.
void DrawFrame(Program& program, std::int16_t left, std::int16_t right, std::int16_t top,
               std::int16_t bottom);
// The chart screen of the loaded window: frame, bars, month strip and labels.
void DrawPriceChart(Program& program);

// The bar spacing for a window of N days: 640 / N, rounded to the nearest.
std::int16_t BarSpacing(std::int16_t windowLength);

}  // namespace zelvora
