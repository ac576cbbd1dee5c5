// The break-out engine of the Profitability System. It replays a window of
// closes one day at a time: a strict break-out opens a position when flat, and
// a give-back stop that shrinks every day closes it. It shows and draws
// nothing; RunProfitabilitySystem asks for the percentages, drives it and
// shows every figure.
#pragma once

#include <cstdint>
#include <span>

#include "platform/assert.h"

namespace zelvora {

// The three percentages, taken as typed: no bounds, zero and negatives included.
struct BreakoutParams {
  float X = 0.0f;  // break-out: the percentage change that opens a position
  float Y = 0.0f;  // stop loss: the stop at the start of a run and after every exit
  float Z = 0.0f;  // stop slow-down: the percentage of itself the stop loses each day
  bool stepThrough = false;  // pause after each day (the display's, not the engine's)
};

// The position and the day's figures.
struct TradeState {
  std::int16_t position = 0;  // 0 flat, 1 long, -1 short
  std::int32_t entryDay = 0;  // record number of the current (or last) entry
  float entryPrice = 0.0f;    // close of the entry day
  float stop = 0.0f;          // the current stop, in percent of maxProfit
  float maxProfit = 0.0f;     // best profit of the open position; 0.1 at entry
  float profit = 0.0f;        // profit of the open position at the day's close
  float retrace = 0.0f;       // profit in percent of maxProfit, less 100
  float change = 0.0f;        // percentage change of the close from the previous one
};

// The closed trades.
struct TradeTally {
  std::int16_t longCount = 0;
  std::int16_t shortCount = 0;
  float longProfit = 0.0f;
  float shortProfit = 0.0f;
  float totalProfit = 0.0f;  // running sum in the order of closing
};

// What one day did.
struct DayOutcome {
  bool wasOpen = false;      // a position was open when the day began
  std::int16_t opened = 0;   // 1 long opened, -1 short opened, 0 none
  std::int16_t closed = 0;   // 1 long closed, -1 short closed, 0 none
  float tradeProfit = 0.0f;  // profit of the trade closed this day
};

// A position still open when the run ends: it is valued, not closed.
struct OpenPosition {
  std::int16_t position = 0;  // 0 when no position is open
  float openProfit = 0.0f;
};

class BreakoutRules {
 public:
  // `closes` holds the closes of records first..first + size - 1, in order.
  BreakoutRules(std::span<const float> closes, std::int32_t first)
      : closes_(closes), first_(first) {}

  // Begins a run: the stop at Y, flat, every count and sum 0.
  void StartRun(const BreakoutParams& params);
  // Other percentages from the next day on, in the middle of a run: the
  // position, the stop, the counts and the sums carry on as they are. Used by
  // a walk-forward replay between positions.
  void ChangeParams(const BreakoutParams& params) { params_ = params; }
  // Applies the day's rules to record `day`, whose previous record must be
  // among the closes too.
  DayOutcome StepDay(std::int32_t day);
  // After the last day: the direction and value at the last close of a
  // position still open. Counts and sums leave it out.
  OpenPosition FinishRun() const;

  const BreakoutParams& params() const { return params_; }
  const TradeState& state() const { return state_; }
  const TradeTally& tally() const { return tally_; }

 private:
  float Close(std::int32_t day) const {
    ZELVORA_ASSERT(day >= first_ && static_cast<std::size_t>(day - first_) < closes_.size());
    return closes_[static_cast<std::size_t>(day - first_)];
  }

  std::span<const float> closes_;
  std::int32_t first_;
  BreakoutParams params_;
  TradeState state_;
  TradeTally tally_;
};

}  // namespace zelvora
