// The break-out rules across SIMD lanes. Each lane holds one combination; the
// day's close, the magnitude of its change and its break-out direction are
// shared by all lanes. Every branch of the engine becomes a select on a lane
// mask, and every arithmetic step is the engine's, in its order, rounded to
// single precision (no contraction), so the figures are the engine's bit for
// bit. Two vectors go through the days side by side to hide the latency of
// the division.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "backtest/simd_lanes.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <limits>

#include "backtest/simd_lanes.h"
#include "trading/breakout_rules.h"

#ifndef ZELVORA_LANES_UNROLL
#define ZELVORA_LANES_UNROLL
namespace zelvora::backtest {
// Vectors that go through the days side by side. A day's exit depends on the
// division of the day before through the position, so one vector alone waits
// on that chain; several independent ones keep the divider busy.
constexpr int kUnroll = 4;
}  // namespace zelvora::backtest
#endif

HWY_BEFORE_NAMESPACE();
namespace zelvora::backtest {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// figures: 6 arrays of `count` reals one after another: long trades, short
// trades, long profit, short profit, open position, open profit. `count` is a
// multiple of 2 x the lane count.
void RunLanesTarget(const float* close, const float* magnitude, const float* direction,
                    std::size_t days, const float* xs, const float* ys, const float* zs,
                    std::size_t count, float* figures) {
  const hn::ScalableTag<float> d;
  using V = hn::Vec<decltype(d)>;
  constexpr int U = kUnroll;
  const std::size_t N = hn::Lanes(d);
  const V zero = hn::Zero(d), one = hn::Set(d, 1.0f), hundred = hn::Set(d, 100.0f);
  const V entryMaxProfit = hn::Set(d, 0.1f);

  for (std::size_t i = 0; i < count; i += U * N) {
    V x[U], y[U], z[U], position[U], entryPrice[U], maxProfit[U], stop[U];
    V longTrades[U], shortTrades[U], longProfit[U], shortProfit[U];
    hn::Mask<decltype(d)> slows[U];
    HWY_UNROLL(4)
    for (int u = 0; u < U; ++u) {
      x[u] = hn::LoadU(d, xs + i + u * N);
      y[u] = hn::LoadU(d, ys + i + u * N);
      z[u] = hn::LoadU(d, zs + i + u * N);
      position[u] = entryPrice[u] = maxProfit[u] = zero;
      longTrades[u] = shortTrades[u] = longProfit[u] = shortProfit[u] = zero;
      stop[u] = y[u];  // StartRun
      slows[u] = hn::Gt(z[u], zero);
    }
    for (std::size_t k = 0; k < days; ++k) {
      const V c = hn::Set(d, close[k + 1]);
      const V m = hn::Set(d, magnitude[k]);
      const V dir = hn::Set(d, direction[k]);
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
        // 4. Exit beyond the stop; only a position open since yesterday.
        const auto exit = hn::And(hn::Lt(retrace, zero), hn::Gt(hn::Neg(retrace), stop[u]));
        const auto isLong = hn::Gt(position[u], zero);
        const auto exitLong = hn::And(exit, isLong);
        const auto exitShort = hn::AndNot(isLong, exit);
        longProfit[u] = hn::IfThenElse(exitLong, hn::Add(longProfit[u], hn::Sub(c, entryPrice[u])),
                                       longProfit[u]);
        shortProfit[u] = hn::IfThenElse(
            exitShort, hn::Add(shortProfit[u], hn::Sub(entryPrice[u], c)), shortProfit[u]);
        longTrades[u] = hn::Add(longTrades[u], hn::IfThenElseZero(exitLong, one));
        shortTrades[u] = hn::Add(shortTrades[u], hn::IfThenElseZero(exitShort, one));
        stop[u] = hn::IfThenElse(exit, y[u], stop[u]);
        position[u] = hn::IfThenZeroElse(exit, position[u]);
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
      const V openProfit = hn::IfThenElseZero(open, hn::Mul(hn::Sub(last, entryPrice[u]), position[u]));
      hn::StoreU(longTrades[u], d, figures + at);
      hn::StoreU(shortTrades[u], d, figures + count + at);
      hn::StoreU(longProfit[u], d, figures + 2 * count + at);
      hn::StoreU(shortProfit[u], d, figures + 3 * count + at);
      hn::StoreU(position[u], d, figures + 4 * count + at);
      hn::StoreU(openProfit, d, figures + 5 * count + at);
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
              std::size_t count, ComboResult* out) {
  if (count == 0) return;
  // Padded to whole pairs of the widest vectors by repeating the last lane.
  const std::size_t step = kUnroll * HWY_DYNAMIC_DISPATCH(LaneCount)();
  const std::size_t padded = (count + step - 1) / step * step;
  std::vector<float> params(3 * padded);
  for (std::size_t i = 0; i < padded; ++i) {
    const std::size_t from = std::min(i, count - 1);
    params[i] = x[from];
    params[padded + i] = y[from];
    params[2 * padded + i] = z[from];
  }
  std::vector<float> figures(6 * padded);
  HWY_DYNAMIC_DISPATCH(RunLanesTarget)(days.close.data(), days.magnitude.data(),
                                       days.direction.data(), days.magnitude.size(),
                                       params.data(), params.data() + padded,
                                       params.data() + 2 * padded, padded, figures.data());
  for (std::size_t i = 0; i < count; ++i) {
    ComboResult& r = out[i];
    r.x = x[i];
    r.y = y[i];
    r.z = z[i];
    r.longTrades = static_cast<std::int16_t>(figures[i]);
    r.shortTrades = static_cast<std::int16_t>(figures[padded + i]);
    r.longProfit = figures[2 * padded + i];
    r.shortProfit = figures[3 * padded + i];
    r.openPosition = static_cast<std::int16_t>(figures[4 * padded + i]);
    r.openProfit = figures[5 * padded + i];
  }
}

ComboResult RunEngine(std::span<const float> closes, std::int32_t first, std::int32_t from,
                      std::int32_t to, float x, float y, float z) {
  // FinishRun values a position at the last close it is given: the closes end
  // at `to`.
  BreakoutRules rules(closes.first(static_cast<std::size_t>(to - first + 1)), first);
  BreakoutParams params;
  params.X = x;
  params.Y = y;
  params.Z = z;
  rules.StartRun(params);
  for (std::int32_t day = from + 1; day <= to; ++day) rules.StepDay(day);
  ComboResult r;
  r.x = x;
  r.y = y;
  r.z = z;
  r.longTrades = rules.tally().longCount;
  r.shortTrades = rules.tally().shortCount;
  r.longProfit = rules.tally().longProfit;
  r.shortProfit = rules.tally().shortProfit;
  const OpenPosition open = rules.FinishRun();
  r.openPosition = open.position;
  r.openProfit = open.openProfit;
  return r;
}

const char* LaneTargetName() { return HWY_DYNAMIC_DISPATCH(TargetName)(); }

}  // namespace zelvora::backtest
#endif  // HWY_ONCE
