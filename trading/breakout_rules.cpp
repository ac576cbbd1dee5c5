// The break-out engine: the day's rules in their fixed order (change, open
// position, entry, exit, stop slow-down). Every comparison is strict.
#include "trading/breakout_rules.h"

namespace zelvora {

namespace {
constexpr float kEntryMaxProfit = 0.1f;
}  // namespace

void BreakoutRules::StartRun(const BreakoutParams& params) {
  params_ = params;
  state_ = TradeState{};
  state_.stop = params.Y;
  tally_ = TradeTally{};
}

DayOutcome BreakoutRules::StepDay(std::int32_t day) {
  DayOutcome out;
  TradeState& s = state_;
  const float close = Close(day);
  const float previous = Close(day - 1);

  // 1. The change: divide, then multiply, then subtract. A previous close of 0
  // gives no change that day.
  s.change = previous == 0.0f ? 0.0f : close / previous * 100.0f - 100.0f;

  // 2. The open position: its profit, a new best, and the give-back from it.
  if (s.position != 0) {
    s.profit = (close - s.entryPrice) * static_cast<float>(s.position);
    if (s.profit > s.maxProfit) s.maxProfit = s.profit;
    s.retrace = s.profit * 100.0f / s.maxProfit - 100.0f;
    out.wasOpen = true;
  } else {
    s.retrace = 0.0f;
  }

  // 3. Entry, only when flat and only on a strict break-out. A direction of 0
  // (possible with a negative X) opens a short.
  const float magnitude = s.change < 0.0f ? -s.change : s.change;
  if (magnitude > params_.X && s.position == 0) {
    s.position = s.change > 0.0f ? 1 : -1;
    s.entryDay = day;
    s.entryPrice = close;
    s.maxProfit = kEntryMaxProfit;
    out.opened = s.position;
  }

  // 4. Exit: a give-back strictly beyond the stop. A position opened today
  // has a retrace of 0 and cannot close.
  if (s.retrace < 0.0f && -s.retrace > s.stop) {
    if (s.position == 1) {
      out.tradeProfit = close - s.entryPrice;
      tally_.longProfit += out.tradeProfit;
      tally_.longCount += 1;
    } else {
      out.tradeProfit = s.entryPrice - close;
      tally_.shortProfit += out.tradeProfit;
      tally_.shortCount += 1;
    }
    tally_.totalProfit += out.tradeProfit;
    out.closed = s.position;
    s.stop = params_.Y;
    s.position = 0;
  }

  // 5. The stop slows down every day, flat or not.
  if (params_.Z > 0.0f) s.stop = s.stop - s.stop * params_.Z / 100.0f;
  return out;
}

OpenPosition BreakoutRules::FinishRun() const {
  OpenPosition open;
  if (state_.position != 0) {
    const float last = closes_.back();
    open.position = state_.position;
    open.openProfit = (last - state_.entryPrice) * static_cast<float>(state_.position);
  }
  return open;
}

}  // namespace zelvora
