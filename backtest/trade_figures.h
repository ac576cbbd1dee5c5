// Figures worked out from a combination's tallies rather than in the sweep:
// the profit factor and the average trade. Shared by the CSV, the table and
// the ranking, so every output states them alike.
#pragma once

#include <cmath>
#include <limits>

#include "backtest/combo_result.h"

namespace zelvora::backtest {

// Gross profit over gross loss of the closed trades, in single precision:
// infinity when there are profits and no loss, 0 without any profit.
inline float ProfitFactor(const ComboResult& r) {
  const float loss = std::fabs(r.grossLoss);
  if (loss == 0.0f) return r.grossProfit > 0.0f ? std::numeric_limits<float>::infinity() : 0.0f;
  return r.grossProfit / loss;
}

// The closed profit over the number of closed trades; 0 without a trade.
inline float AverageTrade(const ComboResult& r) {
  return r.Trades() == 0 ? 0.0f : r.ClosedProfit() / static_cast<float>(r.Trades());
}

}  // namespace zelvora::backtest
