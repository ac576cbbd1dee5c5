// Walk-forward: the best combination of the grid on each training range of
// TRAIN days, run on the TEST days that follow, starting flat; then on by TEST
// days, until the range is used up (the last test may be shorter). Called by
// the command line.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "backtest/combo_result.h"
#include "backtest/data_range.h"
#include "backtest/parameter_grid.h"

namespace zelvora::backtest {

struct WalkForwardSegment {
  std::int32_t trainFrom = 0, trainTo = 0;  // records; days trainFrom + 1..trainTo stepped
  std::int32_t testFrom = 0, testTo = 0;    // testFrom = trainTo
  ComboResult inSample;                      // the best on the training range
  ComboResult outOfSample;                   // the same combination on the test range
};

// The number of segments RunWalkForward makes.
std::size_t WalkForwardSegmentCount(std::int32_t from, std::int32_t to, std::int32_t train,
                                    std::int32_t test);

// False when stopped early; `segments` then holds the finished ones.
// `advance`, if given, hears of every finished block of combinations.
bool RunWalkForward(const PriceHistory& history, std::int32_t from, std::int32_t to,
                    std::int32_t train, std::int32_t test, const Grid& grid, unsigned threads,
                    const std::atomic<bool>* stop, std::vector<WalkForwardSegment>& segments,
                    const std::function<void(std::uint64_t)>& advance = {});

// The sum of the out-of-sample ranking figures, in segment order.
float OutOfSampleTotal(const std::vector<WalkForwardSegment>& segments);

// The segments as an aligned table, then the out-of-sample total.
std::string FormatWalkForward(const PriceHistory& history,
                              const std::vector<WalkForwardSegment>& segments);

}  // namespace zelvora::backtest
