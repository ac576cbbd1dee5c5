// The chart screen worked out from its rules, for the scenario tests: bar
// positions, pixel rows, the month strip and the month letters of a window,
// computed here in single precision and compared with a snapshot.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/scenario.h"

namespace zelvora::testing::chart {

constexpr int kBlack = 0, kCyan = 3, kRed = 4, kBrown = 6, kWhite = 15;

// Nearest whole number, halves to even (640 / 256 = 2.5 gives 2).
inline int Nearest(float value) { return static_cast<int>(std::nearbyint(value)); }

// The pixel row of a price: y = (price - max) * f + 150 in single precision,
// then floor(y + 0.5). A flat window (max = min) puts everything at y 150.
inline int PriceRow(float price, float max, float min) {
  const float f = max == min ? 0.0f : -240.0f / (max - min);
  const float y = (price - max) * f + 150.0f;
  return static_cast<int>(std::floor(y + 0.5f));
}

struct Expected {
  float max = 0.0f, min = 1000000.0f;
  int spacing = 0;
  std::vector<int> barX;           // newest first
  std::map<int, char> letters;     // text column on row 9 -> month letter
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(640 * 480, 0);

  void Set(int x, int y, int colour) {
    if (x >= 0 && x < 640 && y >= 0 && y < 480) pixels[static_cast<std::size_t>(y) * 640 + x] = static_cast<std::uint8_t>(colour);
  }
  void Vertical(int x, int y1, int y2, int colour) {
    for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y) Set(x, y, colour);
  }
};

// The chart of `window` (the records of the window, oldest first) with
// `fields` fields per record.
inline Expected Work(const std::vector<Bar>& window, float fields) {
  Expected e;
  for (const Bar& bar : window) {
    if (bar.high > e.max) e.max = bar.high;
    if (bar.low < e.min) e.min = bar.low;
  }
  for (int x = 6; x <= 633; ++x) e.Set(x, 120, kCyan);
  const int n = static_cast<int>(window.size()) - 1;
  e.spacing = Nearest(640.0f / static_cast<float>(n));
  float previousKey = std::floor(window.back().date / 100.0f);
  int x = 630;
  for (int k = n; k >= 0; --k) {
    x -= e.spacing;
    if (x < 10) break;
    const Bar& bar = window[static_cast<std::size_t>(k)];
    const float key = std::floor(bar.date / 100.0f);
    int strip = kBrown;
    if (key != previousKey) {
      strip = kRed;
      previousKey = key;
      const float month = key - 100.0f * std::floor(key / 100.0f);
      e.Vertical(x, 121, 126, kRed);
      const int column = x / 8 - 1;
      if (column >= 1 && month >= 1.0f && month <= 12.0f)
        e.letters[column] = "JFMAMJJASOND"[Nearest(month) - 1];
    }
    e.Set(x, 121, strip);
    e.Vertical(x, PriceRow(bar.high, e.max, e.min), PriceRow(bar.low, e.max, e.min), kCyan);
    if (fields == 7.0f) e.Set(x - 1, PriceRow(bar.open, e.max, e.min), kWhite);
    e.Set(x + 1, PriceRow(bar.close, e.max, e.min), kWhite);
    e.barX.push_back(x);
  }
  return e;
}

// Compares the rectangle pixel by pixel; names the first difference.
inline void ExpectPixels(const Screen& screen, const Expected& e, int x1, int y1, int x2, int y2) {
  int differing = 0;
  std::string first;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) {
      const int want = e.pixels[static_cast<std::size_t>(y) * 640 + x];
      if (screen.At(x, y) != want && differing++ == 0)
        first = "(" + std::to_string(x) + "," + std::to_string(y) + ") is " + std::to_string(screen.At(x, y)) +
                ", expected " + std::to_string(want);
    }
  EXPECT_EQ(differing, 0) << "first difference at " << first;
}

// The price area (text rows 10 to 28 inside the frame) and the strip with the
// separator (y 117 to 127): nothing but the chart's graphics lies there.
inline void ExpectGraphics(const Screen& screen, const Expected& e) {
  ExpectPixels(screen, e, 8, 144, 631, 447);
  ExpectPixels(screen, e, 8, 117, 631, 127);
}

// Row 9 between the frame sides: the month letters, then the Max label from
// column 3 over them. `maxText` is the number as printed, e.g. " 30".
inline std::string Row9(const Expected& e, const std::string& maxText) {
  std::string row(78, ' ');  // columns 2..79
  for (const auto& [column, letter] : e.letters)
    if (column >= 2 && column <= 79) row[static_cast<std::size_t>(column - 2)] = letter;
  const std::string label = " Max " + maxText + " ";
  row.replace(1, label.size(), label);
  return row;
}

}  // namespace zelvora::testing::chart
