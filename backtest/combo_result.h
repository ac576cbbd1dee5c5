// One combination of break-out, stop-loss and stop slow-down percentages, and
// what a run of the break-out rules made of it over one range of records:
// the figures the P summary shows. Shared by the sweep, the ranking, the CSV
// rows, the heat map and the walk-forward.
#pragma once

#include <cstdint>

namespace zelvora::backtest {

struct ComboResult {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  std::int16_t longTrades = 0;
  std::int16_t shortTrades = 0;
  float longProfit = 0.0f;
  float shortProfit = 0.0f;
  std::int16_t openPosition = 0;  // 1 long, -1 short, 0 flat at the end
  float openProfit = 0.0f;
  std::uint64_t index = 0;  // place of the combination in the grid

  int Trades() const { return longTrades + shortTrades; }
  // The summary's "Total:" profit, long + short, in that order.
  float ClosedProfit() const { return longProfit + shortProfit; }
  // The last figure of the summary: closed profit plus the open position's
  // value. This is what combinations are ranked by.
  float Ranking() const { return ClosedProfit() + openProfit; }
};

}  // namespace zelvora::backtest
