// The figures of one run kept beside the break-out engine, day by day: the
// summary's sums and counts with costs taken off each closed trade, wins,
// drawdowns, days in the market and gross profit and loss (combo_result.h
// defines them). This is the reference the SIMD lanes match bit for bit;
// RunEngine and any replay that steps BreakoutRules itself use it.
#pragma once

#include "backtest/combo_result.h"
#include "trading/breakout_rules.h"

namespace zelvora::backtest {

// 100 / |entry| in single precision; 0 for an entry close of 0.
inline float PercentScale(float entry) {
  const float magnitude = entry < 0.0f ? -entry : entry;
  return magnitude == 0.0f ? 0.0f : 100.0f / magnitude;
}

// A closed trade's profit as every figure counts it: the cost off, then, with
// percent, in percent of the entry close.
inline float TradeFigure(float profit, float entry, const TradeCosts& costs) {
  const float net = profit - costs.cost;
  return costs.percent ? net * PercentScale(entry) : net;
}

// An open position's profit as the figures count it: no cost, in percent of
// the entry close with percent.
inline float OpenFigure(float profit, float entry, const TradeCosts& costs) {
  return costs.percent ? profit * PercentScale(entry) : profit;
}

class RunFigures {
 public:
  explicit RunFigures(const TradeCosts& costs) : costs_(costs) {}

  // After StepDay returned `outcome` for a day whose close is `close`;
  // `state` is the engine's state after that day.
  void AfterDay(const TradeState& state, const DayOutcome& outcome, float close);

  // The summary's figures into `r` (not its x, y, z or index): the open
  // position as FinishRun gave it.
  void Finish(const TradeState& state, const OpenPosition& open, ComboResult& r) const;

 private:
  static void Fall(float value, float& peak, float& largest) {
    if (value > peak) peak = value;
    const float fall = peak - value;
    if (fall > largest) largest = fall;
  }

  TradeCosts costs_;
  ComboResult sums_;
  float total_ = 0.0f, peak_ = 0.0f;
  float equityPeak_ = 0.0f;
};

}  // namespace zelvora::backtest
