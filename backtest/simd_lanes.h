// The break-out rules run for many combinations at once, one combination per
// SIMD lane, with the same operations in the same order as the engine, so
// every figure is bit-identical to a BreakoutRules run. The instruction set is
// chosen at run time (Google Highway), so the binary runs on any x86-64.
// Called by the sweep, the walk-forward and the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "backtest/combo_result.h"

namespace zelvora::backtest {

// A range of records as the rules see it: the closes of records from..to and,
// for each stepped day from + 1..to, the magnitude of its change and the
// direction a break-out opens (1 long, -1 short). The change of a day does
// not depend on the parameters, so it is worked out once, by the engine.
struct PreparedDays {
  std::int32_t from = 0;
  std::int32_t to = 0;
  std::vector<float> close;      // close[d - from]
  std::vector<float> magnitude;  // magnitude[d - from - 1]
  std::vector<float> direction;  // direction[d - from - 1]
  // The largest magnitude (those not a number left out; -infinity for none):
  // an X that is not below it opens no position. Infinity when not known.
  float largestChange = std::numeric_limits<float>::infinity();
};

// `closes` holds records first..first + size - 1; from > first - 1 and
// to < first + size, from < to.
PreparedDays PrepareDays(std::span<const float> closes, std::int32_t first, std::int32_t from,
                         std::int32_t to);

// Runs combinations (x[i], y[i], z[i]), i < count, over `days` and fills
// out[i] (its x, y, z and figures; not its index), each closed trade costed
// and expressed as `costs` says. Without `allFigures` only the summary's
// figures are made (trades, long and short profit, the open position and its
// profit: all that ranking by total + open needs), the others left 0, in
// about two thirds of the time.
void RunLanes(const PreparedDays& days, const float* x, const float* y, const float* z,
              std::size_t count, ComboResult* out, const TradeCosts& costs = {},
              bool allFigures = true);

// The same through the engine itself, one combination at a time: the
// reference the lanes match bit for bit.
ComboResult RunEngine(std::span<const float> closes, std::int32_t first, std::int32_t from,
                      std::int32_t to, float x, float y, float z, const TradeCosts& costs = {});

// The instruction set RunLanes uses on this machine, e.g. "AVX2".
const char* LaneTargetName();

// The reals whose bit patterns run from `first` to `last` for which the
// lanes' division of the stop by 100 by multiplication differs from the
// division, on the instruction set in use (0 where it has no fused
// multiply-add and divides). For the test that proves it exhaustively; a
// `stride` above 1 tries only one run of a vector's width of patterns in
// every `stride`, for builds too slow to try them all.
std::uint64_t CountHundredthMisses(std::uint32_t first, std::uint32_t last, std::uint32_t stride = 1);

}  // namespace zelvora::backtest
