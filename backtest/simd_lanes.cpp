// The break-out rules across SIMD lanes. Each lane holds one combination; the
// day's close, the magnitude of its change and its break-out direction are
// shared by all lanes. Every branch of the engine becomes a select on a lane
// mask, and every arithmetic step is the engine's, in its order, rounded to
// single precision (no contraction), so the figures are the engine's bit for
// bit. Four vectors go through the days side by side to hide the latency of
// the division.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "backtest/simd_lanes.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <limits>

#include "backtest/run_figures.h"
#include "backtest/simd_lanes.h"
#include "trading/breakout_rules.h"

#ifndef ZELVORA_LANES_UNROLL
#define ZELVORA_LANES_UNROLL
namespace zelvora::backtest {
// Vectors that go through the days side by side. A day's exit depends on the
// division of the day before through the position, so one vector alone waits
// on that chain; several independent ones keep the divider busy.
constexpr int kUnroll = 4;
// The figures each lane hands back, in this order.
enum Figure {
  kLongTrades, kShortTrades, kLongProfit, kShortProfit, kOpenPosition, kOpenProfit, kWins,
  kMaxDrawdown, kEquityDrawdown, kDaysInMarket, kGrossProfit, kGrossLoss, kFigures
};
}  // namespace zelvora::backtest
#endif

HWY_BEFORE_NAMESPACE();
namespace zelvora::backtest {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// The fall of `value` from its running peak, as RunFigures takes it: a new
// peak first, then the largest fall so far.
template <class V>
HWY_INLINE void Fall(V value, V& peak, V& largest) {
  peak = hn::IfThenElse(hn::Gt(value, peak), value, peak);
  const V fall = hn::Sub(peak, value);
  largest = hn::IfThenElse(hn::Gt(fall, largest), fall, largest);
}

// figures: kFigures arrays of `count` reals one after another, in the order
// of Figure. `count` is a multiple of kUnroll x the lane count. scale[k] is
// close[k]'s percent scale, or 1 for figures in price points.
void RunLanesTarget(const float* close, const float* magnitude, const float* direction,
                    const float* scale, std::size_t days, const float* xs, const float* ys,
                    const float* zs, float cost, std::size_t count, float* figures) {
  const hn::ScalableTag<float> d;
  using V = hn::Vec<decltype(d)>;
  constexpr int U = kUnroll;
  const std::size_t N = hn::Lanes(d);
  const V zero = hn::Zero(d), one = hn::Set(d, 1.0f), hundred = hn::Set(d, 100.0f);
  const V entryMaxProfit = hn::Set(d, 0.1f);
  const V costs = hn::Set(d, cost);

  for (std::size_t i = 0; i < count; i += U * N) {
    V x[U], y[U], z[U], position[U], entryPrice[U], maxProfit[U], stop[U];
    V longTrades[U], shortTrades[U], longProfit[U], shortProfit[U];
    V entryScale[U], wins[U], grossProfit[U], grossLoss[U], total[U], peak[U], drawdown[U];
    V equityPeak[U], equityDrawdown[U], inMarket[U];
    hn::Mask<decltype(d)> slows[U];
    HWY_UNROLL(4)
    for (int u = 0; u < U; ++u) {
      x[u] = hn::LoadU(d, xs + i + u * N);
      y[u] = hn::LoadU(d, ys + i + u * N);
      z[u] = hn::LoadU(d, zs + i + u * N);
      position[u] = entryPrice[u] = maxProfit[u] = zero;
      longTrades[u] = shortTrades[u] = longProfit[u] = shortProfit[u] = zero;
      entryScale[u] = wins[u] = grossProfit[u] = grossLoss[u] = zero;
      total[u] = peak[u] = drawdown[u] = equityPeak[u] = equityDrawdown[u] = inMarket[u] = zero;
      stop[u] = y[u];  // StartRun
      slows[u] = hn::Gt(z[u], zero);
    }
    for (std::size_t k = 0; k < days; ++k) {
      const V c = hn::Set(d, close[k + 1]);
      const V m = hn::Set(d, magnitude[k]);
      const V dir = hn::Set(d, direction[k]);
      const V dayScale = hn::Set(d, scale[k + 1]);
      HWY_UNROLL(4)
      for (int u = 0; u < U; ++u) {
        // 2. The open position: profit, a new best, the give-back. A flat
        // lane's profit is 0 (or not a number), never above its best, so the
        // best needs no mask; it is set again at the next entry anyway.
        const auto open = hn::Ne(position[u], zero);
        const V profit = hn::Mul(hn::Sub(c, entryPrice[u]), position[u]);
        maxProfit[u] = hn::IfThenElse(hn::Gt(profit, maxProfit[u]), profit, maxProfit[u]);
        const V retrace =
            hn::IfThenElseZero(open, hn::Sub(hn::Div(hn::Mul(profit, hundred), maxProfit[u]), hundred));
        // 3. Entry when flat on a strict break-out.
        const auto enter = hn::AndNot(open, hn::Gt(m, x[u]));
        position[u] = hn::IfThenElse(enter, dir, position[u]);
        entryPrice[u] = hn::IfThenElse(enter, c, entryPrice[u]);
        maxProfit[u] = hn::IfThenElse(enter, entryMaxProfit, maxProfit[u]);
        entryScale[u] = hn::IfThenElse(enter, dayScale, entryScale[u]);
        // 4. Exit beyond the stop; only a position open since yesterday.
        const auto exit = hn::And(hn::Lt(retrace, zero), hn::Gt(hn::Neg(retrace), stop[u]));
        const auto isLong = hn::Gt(position[u], zero);
        const auto exitLong = hn::And(exit, isLong);
        const auto exitShort = hn::AndNot(isLong, exit);
        // The closed trade's figure: the cost off, then its percent scale.
        const V gain = hn::IfThenElse(isLong, hn::Sub(c, entryPrice[u]), hn::Sub(entryPrice[u], c));
        const V p = hn::Mul(hn::Sub(gain, costs), entryScale[u]);
        longProfit[u] = hn::IfThenElse(exitLong, hn::Add(longProfit[u], p), longProfit[u]);
        shortProfit[u] = hn::IfThenElse(exitShort, hn::Add(shortProfit[u], p), shortProfit[u]);
        longTrades[u] = hn::Add(longTrades[u], hn::IfThenElseZero(exitLong, one));
        shortTrades[u] = hn::Add(shortTrades[u], hn::IfThenElseZero(exitShort, one));
        const auto won = hn::And(exit, hn::Gt(p, zero));
        const auto lost = hn::And(exit, hn::Lt(p, zero));
        wins[u] = hn::Add(wins[u], hn::IfThenElseZero(won, one));
        grossProfit[u] = hn::IfThenElse(won, hn::Add(grossProfit[u], p), grossProfit[u]);
        grossLoss[u] = hn::IfThenElse(lost, hn::Add(grossLoss[u], hn::Neg(p)), grossLoss[u]);
        total[u] = hn::IfThenElse(exit, hn::Add(total[u], p), total[u]);
        Fall(total[u], peak[u], drawdown[u]);
        stop[u] = hn::IfThenElse(exit, y[u], stop[u]);
        position[u] = hn::IfThenZeroElse(exit, position[u]);
        // The day's equity: the closed total and the open position's value.
        const auto held = hn::Ne(position[u], zero);
        inMarket[u] = hn::Add(inMarket[u], hn::IfThenElseZero(held, one));
        const V value = hn::Mul(hn::Mul(hn::Sub(c, entryPrice[u]), position[u]), entryScale[u]);
        Fall(hn::Add(total[u], hn::IfThenElseZero(held, value)), equityPeak[u], equityDrawdown[u]);
        // 5. The stop slows down.
        const V slower = hn::Sub(stop[u], hn::Div(hn::Mul(stop[u], z[u]), hundred));
        stop[u] = hn::IfThenElse(slows[u], slower, stop[u]);
      }
    }
    const V last = hn::Set(d, close[days]);
    HWY_UNROLL(4)
    for (int u = 0; u < U; ++u) {
      const std::size_t at = i + u * N;
      const auto open = hn::Ne(position[u], zero);
      const V openProfit = hn::IfThenElseZero(
          open, hn::Mul(hn::Mul(hn::Sub(last, entryPrice[u]), position[u]), entryScale[u]));
      const V out[kFigures] = {longTrades[u],  shortTrades[u], longProfit[u],     shortProfit[u],
                               position[u],    openProfit,     wins[u],           drawdown[u],
                               equityDrawdown[u], inMarket[u], grossProfit[u],    grossLoss[u]};
      for (int f = 0; f < kFigures; ++f) hn::StoreU(out[f], d, figures + f * count + at);
    }
  }
}

std::size_t LaneCount() { return hn::Lanes(hn::ScalableTag<float>()); }

const char* TargetName() { return hwy::TargetName(HWY_TARGET); }

}  // namespace HWY_NAMESPACE
}  // namespace zelvora::backtest
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zelvora::backtest {

HWY_EXPORT(RunLanesTarget);
HWY_EXPORT(LaneCount);
HWY_EXPORT(TargetName);

PreparedDays PrepareDays(std::span<const float> closes, std::int32_t first, std::int32_t from,
                         std::int32_t to) {
  PreparedDays days;
  days.from = from;
  days.to = to;
  const auto begin = closes.begin() + (from - first);
  days.close.assign(begin, begin + (to - from + 1));
  // An X no change can pass: the engine only works out each day's change.
  BreakoutRules rules(closes, first);
  BreakoutParams never;
  never.X = std::numeric_limits<float>::infinity();
  rules.StartRun(never);
  for (std::int32_t day = from + 1; day <= to; ++day) {
    rules.StepDay(day);
    const float change = rules.state().change;
    // As the engine takes them: |change|, and a direction of 0 opens a short.
    days.magnitude.push_back(change < 0.0f ? -change : change);
    days.direction.push_back(change > 0.0f ? 1.0f : -1.0f);
  }
  return days;
}

void RunLanes(const PreparedDays& days, const float* x, const float* y, const float* z,
              std::size_t count, ComboResult* out, const TradeCosts& costs) {
  if (count == 0) return;
  // Padded to whole groups of the widest vectors by repeating the last lane.
  const std::size_t step = kUnroll * HWY_DYNAMIC_DISPATCH(LaneCount)();
  const std::size_t padded = (count + step - 1) / step * step;
  std::vector<float> params(3 * padded);
  for (std::size_t i = 0; i < padded; ++i) {
    const std::size_t from = std::min(i, count - 1);
    params[i] = x[from];
    params[padded + i] = y[from];
    params[2 * padded + i] = z[from];
  }
  // Figures in price points are scaled by 1, which leaves them as they are.
  std::vector<float> scale(days.close.size(), 1.0f);
  if (costs.percent) {
    for (std::size_t k = 0; k < scale.size(); ++k) scale[k] = PercentScale(days.close[k]);
  }
  std::vector<float> figures(kFigures * padded);
  HWY_DYNAMIC_DISPATCH(RunLanesTarget)(days.close.data(), days.magnitude.data(),
                                       days.direction.data(), scale.data(), days.magnitude.size(),
                                       params.data(), params.data() + padded,
                                       params.data() + 2 * padded, costs.cost, padded,
                                       figures.data());
  const auto figure = [&](Figure f, std::size_t i) { return figures[f * padded + i]; };
  for (std::size_t i = 0; i < count; ++i) {
    ComboResult& r = out[i];
    r.x = x[i];
    r.y = y[i];
    r.z = z[i];
    r.longTrades = static_cast<std::int16_t>(figure(kLongTrades, i));
    r.shortTrades = static_cast<std::int16_t>(figure(kShortTrades, i));
    r.longProfit = figure(kLongProfit, i);
    r.shortProfit = figure(kShortProfit, i);
    r.openPosition = static_cast<std::int16_t>(figure(kOpenPosition, i));
    r.openProfit = figure(kOpenProfit, i);
    r.wins = static_cast<std::int32_t>(figure(kWins, i));
    r.maxDrawdown = figure(kMaxDrawdown, i);
    r.equityDrawdown = figure(kEquityDrawdown, i);
    r.daysInMarket = static_cast<std::int32_t>(figure(kDaysInMarket, i));
    r.grossProfit = figure(kGrossProfit, i);
    r.grossLoss = figure(kGrossLoss, i);
  }
}

ComboResult RunEngine(std::span<const float> closes, std::int32_t first, std::int32_t from,
                      std::int32_t to, float x, float y, float z, const TradeCosts& costs) {
  // FinishRun values a position at the last close it is given: the closes end
  // at `to`.
  BreakoutRules rules(closes.first(static_cast<std::size_t>(to - first + 1)), first);
  BreakoutParams params;
  params.X = x;
  params.Y = y;
  params.Z = z;
  rules.StartRun(params);
  RunFigures figures(costs);
  for (std::int32_t day = from + 1; day <= to; ++day) {
    const DayOutcome outcome = rules.StepDay(day);
    figures.AfterDay(rules.state(), outcome, closes[static_cast<std::size_t>(day - first)]);
  }
  ComboResult r;
  r.x = x;
  r.y = y;
  r.z = z;
  figures.Finish(rules.state(), rules.FinishRun(), r);
  return r;
}

const char* LaneTargetName() { return HWY_DYNAMIC_DISPATCH(TargetName)(); }

}  // namespace zelvora::backtest
#endif  // HWY_ONCE
