// One combination of break-out, stop-loss and stop slow-down percentages, and
// what a run of the break-out rules made of it over one range of records:
// the figures the P summary shows, and the figures a trader weighs beside
// them (wins, drawdowns, time in the market, gross profit and loss). Shared
// by the sweep, the ranking, the CSV rows, the heat map and the walk-forward.
#pragma once

#include <cstdint>

namespace zelvora::backtest {

// What a closed trade costs and how its result is expressed. Every figure of
// a run is made from each closed trade's profit p, in single precision, in
// this order, before it is tallied anywhere (sums, wins, gross figures,
// drawdowns):
//   1. p = p - cost                       (cost in price points, per trade)
//   2. with percent: p = p * scale(entry), scale(e) = 100 / |e| rounded to
//      single precision, and 0 for an entry close of 0.
// With percent, the open position's profit (the open figure at the end and
// each day's open profit for the equity drawdown) is likewise
// ((close - entry) x position) x scale(entry); it bears no cost, as it is not
// closed. A cost of 0 without percent leaves every figure exactly the
// engine's: p - 0 is p, bit for bit.
struct TradeCosts {
  float cost = 0.0f;
  bool percent = false;
};

struct ComboResult {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  std::int16_t longTrades = 0;
  std::int16_t shortTrades = 0;
  float longProfit = 0.0f;  // sum of the closed long trades' profits, after costs
  float shortProfit = 0.0f;
  std::int16_t openPosition = 0;  // 1 long, -1 short, 0 flat at the end
  float openProfit = 0.0f;
  // Closed trades whose profit (after costs) is above 0.
  std::int32_t wins = 0;
  // The largest fall of the closed trades' running total from its running
  // peak, both starting at 0; at each closed trade, in the order of closing:
  // total = total + p; if total > peak, peak = total; the fall is peak - total.
  float maxDrawdown = 0.0f;
  // The same over each stepped day's equity after that day's rules: the
  // closed total plus the open position's profit, (close - entry) x position,
  // or plus 0 when flat. Every stepped day counts, flat ones included.
  float equityDrawdown = 0.0f;
  // Stepped days that end with a position open.
  std::int32_t daysInMarket = 0;
  // Sum of the closed trades' profits above 0, and sum of the magnitudes of
  // those below 0 (a figure of 0 or more), each in the order of closing.
  float grossProfit = 0.0f;
  float grossLoss = 0.0f;
  std::uint64_t index = 0;  // place of the combination in the grid

  int Trades() const { return longTrades + shortTrades; }
  // The summary's "Total:" profit, long + short, in that order.
  float ClosedProfit() const { return longProfit + shortProfit; }
  // The last figure of the summary: closed profit plus the open position's
  // value. This is what combinations are ranked by.
  float Ranking() const { return ClosedProfit() + openProfit; }
};

}  // namespace zelvora::backtest
