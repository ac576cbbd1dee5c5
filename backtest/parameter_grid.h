// The parameter grid: each of X, Y and Z is given as a number, a list
// "0.5,1,2" or a range "start:stop:step" (both ends included). Each value is
// the single-precision real nearest to its exact decimal value, the same real
// the P command's prompt gives for that text; range values are start + k *
// step computed exactly in decimal. Called by the option parser and the sweep.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace zelvora::backtest {

// The values a SPEC gives, in order. Fails when the text is not a number,
// list or range, a step is 0 or points away from stop, or the range holds
// more than kMaxAxisValues values.
Result<std::vector<float>> ParseGridSpec(std::string_view spec);

constexpr std::uint64_t kMaxAxisValues = 10'000'000;

// The most combinations a grid may hold: far beyond what a cluster sweeps in
// a day, and small enough that every count of combinations, days and bytes
// derived from it fits in 64 bits.
constexpr std::uint64_t kMostCombinations = 1'000'000'000'000'000;  // 10^15
inline constexpr char kMostCombinationsText[] = "10^15";

// The three axes; combination i is (x[i / (ny nz)], y[i / nz % ny], z[i % nz]).
struct Grid {
  std::vector<float> x, y, z;

  // The number of combinations; only for a grid CheckedSize accepted.
  std::uint64_t Size() const { return x.size() * y.size() * z.size(); }
  // False when the grid holds more than kMostCombinations (the product is
  // formed without wrapping).
  bool CheckedSize(std::uint64_t& size) const;
  // The exact number of combinations in decimal, however large.
  std::string SizeText() const;
  float X(std::uint64_t i) const { return x[i / (y.size() * z.size())]; }
  float Y(std::uint64_t i) const { return y[i / z.size() % y.size()]; }
  float Z(std::uint64_t i) const { return z[i % z.size()]; }
};

}  // namespace zelvora::backtest
