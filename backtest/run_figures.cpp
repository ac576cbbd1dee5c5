// A run's figures beside the engine, in the order the lanes keep them.
#include "backtest/run_figures.h"

namespace zelvora::backtest {

void RunFigures::AfterDay(const TradeState& state, const DayOutcome& outcome, float close) {
  if (outcome.closed != 0) {
    const float p = TradeFigure(outcome.tradeProfit, state.entryPrice, costs_);
    // A closed value of 1 is a long trade; any other nonzero value counts as short.
    if (outcome.closed == 1) {
      sums_.longProfit += p;
      sums_.longTrades = static_cast<std::int16_t>(sums_.longTrades + 1);
    } else {
      sums_.shortProfit += p;
      sums_.shortTrades = static_cast<std::int16_t>(sums_.shortTrades + 1);
    }
    // A figure of exactly 0 counts as neither a win nor a loss.
    if (p > 0.0f) {
      sums_.wins += 1;
      sums_.grossProfit += p;
    }
    if (p < 0.0f) sums_.grossLoss += -p;
    total_ += p;
    // The drawdown of closed profit against its peak, which starts at 0: totals of 5 and then -2
    // give 7.
    Fall(total_, peak_, sums_.maxDrawdown);
  }
  float open = 0.0f;
  if (state.position != 0) {
    sums_.daysInMarket += 1;
    open = OpenFigure((close - state.entryPrice) * static_cast<float>(state.position),
                      state.entryPrice, costs_);
  }
  // The equity drawdown adds the open position's value at this close, with no cost taken off.
  Fall(total_ + open, equityPeak_, sums_.equityDrawdown);
}

void RunFigures::Finish(const TradeState& state, const OpenPosition& open, ComboResult& r) const {
  // Assigning sums_ overwrites the whole result, so the coordinates and the index are saved first
  // and put back after.
  const float x = r.x, y = r.y, z = r.z;
  const std::uint64_t index = r.index;
  r = sums_;
  r.x = x;
  r.y = y;
  r.z = z;
  r.index = index;
  r.openPosition = open.position;
  r.openProfit = open.position == 0 ? 0.0f : OpenFigure(open.openProfit, state.entryPrice, costs_);
}

}  // namespace zelvora::backtest
