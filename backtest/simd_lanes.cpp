// The break-out rules across SIMD lanes. Each lane holds one combination; the
// day's close, the magnitude of its change and its break-out direction are
// shared by all lanes. Every branch of the engine becomes a select on a lane
// mask, and every figure is the engine's bit for bit: each arithmetic step
// that reaches a figure is the engine's, in its order, rounded to single
// precision (no contraction). Two steps are taken another way, each proven to
// decide exactly as the engine does:
//
// The exit test. The engine divides: retrace = RN(RN(P / M) - 100) with
// P = RN(profit x 100) and M the best profit (at least 0.1 while a position
// is open), and exits when retrace < 0 and -retrace > stop. For a stop
// S >= 0 (the lanes hold one, below) this is retrace < -S. Let e = P / M
// exactly and K = 100 - S. RN(e) is within
// 2^-24 |e| + 2^-150 of e, and the subtraction adds 2^-24 |RN(e) - 100|, so
// retrace is within Delta = 2^-23 (|e| + 50)(1 + 2^-22) + 2^-149 of e - 100.
// Hence e < K - Delta means an exit and e > K + Delta means none. Near the
// threshold |e| is about |K|, and D(K) = 2^-21 (|K| + 50) + 2^-148 bounds
// Delta there; far from it the distance to K exceeds Delta by itself (if
// |e| > 2|K| + 50, then |e - K| > |e| / 2 + 25). The lanes test
//   sure exit:   P < RN(RN(below - S) x M)
//   maybe exit:  P < RN(RN(above - S) x M)
// with below <= 100 - B and above >= 100 + B, B = 2^-19 (150 + Smax), where
// Smax bounds S over the lane's run (|Y| or the floor below). Each rounding above moves the product by
// at most 2^-24 of it, so a sure exit has e < K - D(K) and no maybe exit has
// e > K + D(K): with |K| <= 100 + Smax, D(K) plus those roundings stay below
// 2^-20 (150 + Smax), half of B. Only a lane between the two (a maybe but
// not sure exit) is unsettled, which happens when e lies within about 2^-19
// of the threshold; then the whole vector takes the engine's division that
// day. A flat lane holds a best of 0: both products are 0 (or not a number)
// and its profit of 0 is below neither. For Z above 100, whose stop changes
// sign (and above 200 grows without end, to infinity and then not a
// number), and for closes that are not finite or beyond 2^100 (profits that
// could overflow), below = -infinity and above = +infinity leave every open
// lane unsettled, or give no exit where the engine's stop is infinite or not
// a number: those runs take the division every day.
//
// The stop's floor. A negative retrace is at most -2^-17: RN(e) - 100 for a
// real RN(e) in [64, 128) is exact and a multiple of 2^-17, and outside that
// range it is at least 36 away from 0. So every stop below 2^-17 decides
// every exit alike. For 0 < Z <= 100 a stop of 0 or more never grows
// (RN(RN(S x Z) / 100) lies between 0 and S) and one below 0 stays below 0;
// for Z <= 0 it stays Y. So once under 2^-17 it stays there, and the lanes
// hold the stop at no less than 2^-20: it never decays into subnormal
// numbers, whose arithmetic costs many times the normal, it is never below
// 0, and it decides every exit as the engine's does. (For Z above 100 the
// stop keeps its exact value.)
//
// The stop's division. The stop slows down by RN(RN(S x Z) / 100). With
// h = RN(1/100) and l = RN(1/100 - h), RN(h a + RN(l a)) (one product and
// one fused multiply-add) is RN(a / 100) for every single-precision a of
// magnitude 2^-114 or more, infinities included, and for 0: a test tries
// every such a on each instruction set. Below 2^-114 the product l a loses
// bits, but the stop, held at 2^-20 or more for Z up to 100, does not see
// that: Z of 2^-90 to 100 makes a at least 2^-110, and a smaller Z takes off
// less than 2^-96 S either way, under half a unit in the last place of S,
// which S - q then rounds back to S. So the lanes divide only while some lane
// has a Z above 100 (no floor there), or where the instruction set has no
// fused multiply-add.
//
// Four vectors go through the days side by side to hide the latency of the
// chain from a day's exit to the next day's position.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "backtest/simd_lanes.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "backtest/run_figures.h"
#include "backtest/simd_lanes.h"
#include "trading/breakout_rules.h"

#ifndef ZELVORA_LANES_UNROLL
#define ZELVORA_LANES_UNROLL
namespace zelvora::backtest {
// Vectors that go through the days side by side: a day's exit waits on the
// chain from the position through the profit and the test, so several
// independent vectors keep the units busy.
constexpr int kUnroll = 4;
// The figures each lane hands back, in this order.
enum Figure {
  kLongTrades, kShortTrades, kLongProfit, kShortProfit, kOpenPosition, kOpenProfit, kWins,
  kMaxDrawdown, kEquityDrawdown, kDaysInMarket, kGrossProfit, kGrossLoss, kFigures
};
// What a run through the lanes is given: per day and per lane.
struct LaneInputs {
  const float* close;      // days + 1 closes
  const float* magnitude;  // days
  const float* direction;  // days
  const std::int32_t* opened;  // days: what an entry adds to the trade count
  const float* scale;      // days + 1: a close's percent scale
  std::size_t days;
  const float* x;       // break-out
  const float* reset;   // the stop at the start and after each exit
  const float* slow;    // Z, or 0 where Z <= 0 (no slow-down)
  const float* floor;   // the least stop held (see above), or -infinity
  const float* below;   // the bounds of the exit test (see above)
  const float* above;
  const float* leastX;  // per group of kUnroll vectors: the least X not NaN
  std::size_t count;    // lanes: a multiple of kUnroll x the lane count
  float cost;
  bool all;    // every figure, or the summary's alone
  bool plain;  // no cost and no percent
  bool divideStop;  // some lane's Z is above 100: the stop's division (see above)
};
// The least stop held for Z <= 100.
constexpr float kStopFloor = 0x1p-20f;
// 1/100 as the sum of two reals, the higher part first.
constexpr float kHundredthHigh = 0x1.47ae14p-7f;
constexpr float kHundredthLow = 0x1.eb851ep-33f;
}  // namespace zelvora::backtest
#endif

HWY_BEFORE_NAMESPACE();
namespace zelvora::backtest {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Max(a, b) on these targets is the SSE and AVX max: a > b ? a : b, the
// engine's own test, with its outcome for zeros and numbers that are not.

// The fall of `value` from its running peak, as RunFigures takes it: a new
// peak first, then the largest fall so far.
template <class V>
HWY_INLINE void Fall(V value, V& peak, V& largest) {
  peak = hn::Max(value, peak);
  largest = hn::Max(hn::Sub(peak, value), largest);
}

// RN(a / 100) by multiplication, for |a| >= 2^-114 (see above).
template <class D, class V>
HWY_INLINE V Hundredth(D d, V a) {
  return hn::MulAdd(a, hn::Set(d, kHundredthHigh), hn::Mul(a, hn::Set(d, kHundredthLow)));
}

// 5. The stop slows down, held at its floor.
template <bool kMultiply, class D, class V>
HWY_INLINE V SlowDown(D d, V stop, V slow, V floor) {
  const V slowed = hn::Mul(stop, slow);
  const V slower =
      hn::Sub(stop, kMultiply ? Hundredth(d, slowed) : hn::Div(slowed, hn::Set(d, 100.0f)));
  return hn::Max(floor, slower);
}

// figures: kFigures arrays of `count` reals one after another, in the order
// of Figure (the summary's alone unless kAll).
template <bool kAll, bool kPlain, bool kDivide>
void RunLanesOf(const LaneInputs& in, float* figures) {
  const hn::ScalableTag<float> d;
  using V = hn::Vec<decltype(d)>;
  constexpr int U = kUnroll;
  const std::size_t N = hn::Lanes(d);
  const std::size_t count = in.count;
  const V zero = hn::Zero(d), one = hn::Set(d, 1.0f), hundred = hn::Set(d, 100.0f);
  const V firstBest = hn::Set(d, 0.1f), cost = hn::Set(d, in.cost);
  constexpr bool kMultiply = HWY_NATIVE_FMA && !kDivide;
  // Trades are counted as they open, long ones in the low 16 bits and short
  // ones in the high 16 bits of one integer (fewer than 32768 days each; a
  // day adds in.opened[k], worked out beforehand so that no branch waits on
  // the day's direction), and a position still open at the end is taken
  // off: one addition a day where counting closes took two.
  const hn::RebindToSigned<decltype(d)> di;
  using VI = hn::Vec<decltype(di)>;

  for (std::size_t i = 0; i < count; i += U * N) {
    V position[U], entryPrice[U], maxProfit[U], stop[U], entryScale[U];
    VI entries[U];
    V longProfit[U], shortProfit[U];
    V wins[U], grossProfit[U], grossLoss[U], total[U], peak[U], drawdown[U];
    V equityPeak[U], equityDrawdown[U], inMarket[U];
    HWY_UNROLL(4)
    for (int u = 0; u < U; ++u) {
      position[u] = entryPrice[u] = maxProfit[u] = entryScale[u] = zero;
      entries[u] = hn::Zero(di);
      longProfit[u] = shortProfit[u] = zero;
      wins[u] = grossProfit[u] = grossLoss[u] = total[u] = peak[u] = drawdown[u] = zero;
      equityPeak[u] = equityDrawdown[u] = inMarket[u] = zero;
      stop[u] = hn::LoadU(d, in.reset + i + u * N);  // StartRun
    }
    // A day on which every lane of the group is flat and no lane's X is
    // below the day's change changes nothing but the stops: a flat lane's
    // profit and best stay 0 (or its profit not a number), it cannot exit,
    // and its totals, peaks and drawdowns see the same figure as the day
    // before. Such days, common where X is high, step the stops alone.
    const float leastX = in.leastX[i / (U * N)];
    bool flat = false;  // every lane of the group known to be flat
    for (std::size_t k = 0; k < in.days; ++k) {
      if (!(leastX < in.magnitude[k])) {
        if (!flat) {
          flat = true;
          HWY_UNROLL(4)
          for (int u = 0; u < U; ++u) flat = flat && hn::AllTrue(d, hn::Eq(position[u], zero));
        }
        if (flat) {
          HWY_UNROLL(4)
          for (int u = 0; u < U; ++u) {
            const std::size_t at = i + u * N;
            stop[u] = SlowDown<kMultiply>(d, stop[u], hn::LoadU(d, in.slow + at),
                                          hn::LoadU(d, in.floor + at));
          }
          continue;
        }
      } else {
        flat = false;
      }
      const V c = hn::Set(d, in.close[k + 1]);
      const V m = hn::Set(d, in.magnitude[k]);
      const V dir = hn::Set(d, in.direction[k]);
      const V dayScale = hn::Set(d, in.scale[k + 1]);
      const VI entry = hn::Set(di, in.opened[k]);
      HWY_UNROLL(4)
      for (int u = 0; u < U; ++u) {
        const std::size_t at = i + u * N;
        // 2. The open position: profit and a new best. A flat lane's best is
        // 0 and its profit 0 (or not a number), never above it, so its exit
        // test below finds no exit without a mask.
        const auto open = hn::Ne(position[u], zero);
        const V profit = hn::Mul(hn::Sub(c, entryPrice[u]), position[u]);
        maxProfit[u] = hn::Max(profit, maxProfit[u]);
        // 4's test, by multiplication; the division where it cannot settle.
        const V scaled = hn::Mul(profit, hundred);
        const V low = hn::Mul(hn::Sub(hn::LoadU(d, in.below + at), stop[u]), maxProfit[u]);
        const V high = hn::Mul(hn::Sub(hn::LoadU(d, in.above + at), stop[u]), maxProfit[u]);
        auto exit = hn::Lt(scaled, high);
        const auto sure = hn::Lt(scaled, low);
        if (HWY_UNLIKELY(!hn::AllFalse(d, hn::AndNot(sure, exit)))) {
          // A flat lane's retrace is 0 / 0, not a number: no exit.
          const V retrace = hn::Sub(hn::Div(scaled, maxProfit[u]), hundred);
          exit = hn::And(hn::Lt(retrace, zero), hn::Gt(hn::Neg(retrace), stop[u]));
        }
        // 3. Entry when flat on a strict break-out.
        const auto enter = hn::AndNot(open, hn::Lt(hn::LoadU(d, in.x + at), m));
        position[u] = hn::IfThenElse(enter, dir, position[u]);
        entryPrice[u] = hn::IfThenElse(enter, c, entryPrice[u]);
        maxProfit[u] = hn::IfThenElse(enter, firstBest, maxProfit[u]);
        if (!kPlain) entryScale[u] = hn::IfThenElse(enter, dayScale, entryScale[u]);
        entries[u] = hn::IfThenElse(hn::RebindMask(di, enter), hn::Add(entries[u], entry), entries[u]);
        // 4. Exit. The closed trade's gain is the day's profit: for a long
        // c - entry, for a short (c - entry) x -1, the engine's entry - c but
        // for the sign of a zero, which no sum, count or drawdown can see
        // (sums start at +0, and +0 + -0 is +0).
        const auto exitLong = hn::And(exit, hn::Gt(position[u], zero));
        const auto exitShort = hn::AndNot(exitLong, exit);
        const V p = kPlain ? profit : hn::Mul(hn::Sub(profit, cost), entryScale[u]);
        longProfit[u] = hn::IfThenElse(exitLong, hn::Add(longProfit[u], p), longProfit[u]);
        shortProfit[u] = hn::IfThenElse(exitShort, hn::Add(shortProfit[u], p), shortProfit[u]);
        stop[u] = hn::IfThenElse(exit, hn::LoadU(d, in.reset + at), stop[u]);
        position[u] = hn::IfThenZeroElse(exit, position[u]);
        maxProfit[u] = hn::IfThenZeroElse(exit, maxProfit[u]);
        if (kAll) {
          const auto won = hn::And(exit, hn::Gt(p, zero));
          const auto lost = hn::And(exit, hn::Lt(p, zero));
          wins[u] = hn::IfThenElse(won, hn::Add(wins[u], one), wins[u]);
          grossProfit[u] = hn::IfThenElse(won, hn::Add(grossProfit[u], p), grossProfit[u]);
          grossLoss[u] = hn::IfThenElse(lost, hn::Sub(grossLoss[u], p), grossLoss[u]);
          total[u] = hn::IfThenElse(exit, hn::Add(total[u], p), total[u]);
          Fall(total[u], peak[u], drawdown[u]);
          // The day's equity: a position open since yesterday adds its
          // profit; one opened today is worth 0, which leaves the total as
          // it is.
          const auto held = hn::Ne(position[u], zero);
          inMarket[u] = hn::IfThenElse(held, hn::Add(inMarket[u], one), inMarket[u]);
          const V value = kPlain ? profit : hn::Mul(profit, entryScale[u]);
          const V equity = hn::IfThenElse(hn::AndNot(exit, open), hn::Add(total[u], value), total[u]);
          Fall(equity, equityPeak[u], equityDrawdown[u]);
        }
        // 5. The stop slows down, held at its floor.
        stop[u] = SlowDown<kMultiply>(d, stop[u], hn::LoadU(d, in.slow + at),
                                      hn::LoadU(d, in.floor + at));
      }
    }
    const V last = hn::Set(d, in.close[in.days]);
    HWY_UNROLL(4)
    for (int u = 0; u < U; ++u) {
      const std::size_t at = i + u * N;
      const auto open = hn::Ne(position[u], zero);
      V value = hn::Mul(hn::Sub(last, entryPrice[u]), position[u]);
      if (!kPlain) value = hn::Mul(value, entryScale[u]);
      const V openProfit = hn::IfThenElseZero(open, value);
      const V longOpened = hn::ConvertTo(d, hn::And(entries[u], hn::Set(di, 0xFFFF)));
      const V shortOpened = hn::ConvertTo(d, hn::ShiftRight<16>(entries[u]));
      const V longTrades = hn::Sub(longOpened, hn::IfThenElseZero(hn::Gt(position[u], zero), one));
      const V shortTrades = hn::Sub(shortOpened, hn::IfThenElseZero(hn::Lt(position[u], zero), one));
      const V out[kFigures] = {longTrades,     shortTrades,    longProfit[u],     shortProfit[u],
                               position[u],    openProfit,     wins[u],           drawdown[u],
                               equityDrawdown[u], inMarket[u], grossProfit[u],    grossLoss[u]};
      const int figureCount = kAll ? kFigures : kWins;
      for (int f = 0; f < figureCount; ++f) hn::StoreU(out[f], d, figures + f * count + at);
    }
  }
}

template <bool kAll, bool kPlain>
void RunLanesDividingOrNot(const LaneInputs& in, float* figures) {
  in.divideStop ? RunLanesOf<kAll, kPlain, true>(in, figures)
                : RunLanesOf<kAll, kPlain, false>(in, figures);
}

void RunLanesTarget(const LaneInputs& in, float* figures) {
  if (in.all) {
    in.plain ? RunLanesDividingOrNot<true, true>(in, figures)
             : RunLanesDividingOrNot<true, false>(in, figures);
  } else {
    in.plain ? RunLanesDividingOrNot<false, true>(in, figures)
             : RunLanesDividingOrNot<false, false>(in, figures);
  }
}

std::size_t LaneCount() { return hn::Lanes(hn::ScalableTag<float>()); }

std::uint64_t CountHundredthMisses(std::uint32_t first, std::uint32_t last, std::uint32_t stride) {
  if (!HWY_NATIVE_FMA) return 0;
  const hn::ScalableTag<float> d;
  const hn::RebindToUnsigned<decltype(d)> du;
  const std::size_t N = hn::Lanes(d);
  const auto hundred = hn::Set(d, 100.0f);
  const auto iota = hn::Iota(du, 0);
  std::uint64_t misses = 0;
  for (std::uint64_t bits = first; bits <= last; bits += N * std::uint64_t{stride}) {
    const auto pattern = hn::Min(hn::Add(hn::Set(du, static_cast<std::uint32_t>(bits)), iota),
                                 hn::Set(du, last));
    const auto a = hn::BitCast(d, pattern);
    const auto want = hn::BitCast(du, hn::Div(a, hundred));
    const auto got = hn::BitCast(du, Hundredth(d, a));
    misses += hn::CountTrue(du, hn::Ne(want, got));
  }
  return misses;
}

const char* TargetName() { return hwy::TargetName(HWY_TARGET); }

}  // namespace HWY_NAMESPACE
}  // namespace zelvora::backtest
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zelvora::backtest {

HWY_EXPORT(RunLanesTarget);
HWY_EXPORT(LaneCount);
HWY_EXPORT(CountHundredthMisses);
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
  days.largestChange = -std::numeric_limits<float>::infinity();
  for (float m : days.magnitude) {
    if (m > days.largestChange) days.largestChange = m;
  }
  return days;
}

namespace {

// Closes whose every difference, profit and scaled profit stays finite.
bool ClosesBounded(const std::vector<float>& closes) {
  return std::all_of(closes.begin(), closes.end(),
                     [](float c) { return std::isfinite(c) && std::fabs(c) <= 0x1p100f; });
}

// Every combination through the lanes.
void RunEveryLane(const PreparedDays& days, const float* x, const float* y, const float* z,
                  std::size_t count, ComboResult* out, const TradeCosts& costs, bool allFigures) {
  if (count == 0) return;
  // Padded to whole groups of the widest vectors by repeating the last lane.
  const std::size_t step = kUnroll * HWY_DYNAMIC_DISPATCH(LaneCount)();
  const std::size_t padded = (count + step - 1) / step * step;
  enum { kX, kReset, kSlow, kFloor, kBelow, kAbove, kParams };
  // Each thread keeps its buffers from call to call: a sweep calls here for
  // every chunk, and fresh pages would cost more than the chunk's setup.
  thread_local std::vector<float> params, figures, scale, leastX;
  thread_local std::vector<std::int32_t> opened;
  params.resize(kParams * padded);
  const auto param = [&](int which, std::size_t i) -> float& { return params[which * padded + i]; };
  const bool bounded = ClosesBounded(days.close);
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  // The exit test's bounds depend on Y alone, which neighbouring lanes share.
  float boundsOf = std::numeric_limits<float>::quiet_NaN(), below = 0.0f, above = 0.0f;
  for (std::size_t i = 0; i < padded; ++i) {
    const std::size_t from = std::min(i, count - 1);
    const float yi = y[from], zi = z[from];
    // The floor for Z <= 100; none above, where the stop's sign alternates.
    const float floor = zi > 100.0f ? -kInfinity : kStopFloor;
    param(kX, i) = x[from];
    param(kReset, i) = floor > yi ? floor : yi;
    param(kSlow, i) = zi > 0.0f ? zi : 0.0f;
    param(kFloor, i) = floor;
    // The exit test's bounds: the held stop never exceeds max(Y, floor)
    // while Z <= 100.
    if (bounded && !(zi > 100.0f)) {
      if (!(yi == boundsOf)) {
        const double most = std::max<double>(std::fabs(yi), kStopFloor);
        const double margin = std::ldexp(150.0 + most, -19);
        below = std::nextafter(static_cast<float>(100.0 - margin), -kInfinity);
        above = std::nextafter(static_cast<float>(100.0 + margin), kInfinity);
        boundsOf = yi;
      }
      param(kBelow, i) = below;
      param(kAbove, i) = above;
    } else {
      param(kBelow, i) = -kInfinity;
      param(kAbove, i) = kInfinity;
    }
  }
  // Figures in price points are scaled by 1, which leaves them as they are.
  scale.assign(days.close.size(), 1.0f);
  if (costs.percent) {
    for (std::size_t k = 0; k < scale.size(); ++k) scale[k] = PercentScale(days.close[k]);
  }
  figures.resize(kFigures * padded);
  LaneInputs in;
  in.close = days.close.data();
  in.magnitude = days.magnitude.data();
  in.direction = days.direction.data();
  opened.resize(days.direction.size());
  for (std::size_t k = 0; k < opened.size(); ++k) opened[k] = days.direction[k] > 0.0f ? 1 : 1 << 16;
  in.opened = opened.data();
  in.scale = scale.data();
  in.days = days.magnitude.size();
  in.x = &param(kX, 0);
  in.reset = &param(kReset, 0);
  in.slow = &param(kSlow, 0);
  in.floor = &param(kFloor, 0);
  in.below = &param(kBelow, 0);
  in.above = &param(kAbove, 0);
  leastX.clear();
  for (std::size_t g = 0; g < padded; g += step) {
    float least = std::numeric_limits<float>::infinity();
    for (std::size_t j = g; j < g + step; ++j) {
      if (param(kX, j) < least) least = param(kX, j);  // NaN never enters
    }
    leastX.push_back(least);
  }
  in.leastX = leastX.data();
  in.count = padded;
  in.cost = costs.cost;
  in.all = allFigures;
  in.plain = costs.cost == 0.0f && !costs.percent;
  in.divideStop = std::any_of(z, z + count, [](float zi) { return zi > 100.0f; });
  HWY_DYNAMIC_DISPATCH(RunLanesTarget)(in, figures.data());
  const auto figure = [&](Figure f, std::size_t i) { return figures[f * padded + i]; };
  for (std::size_t i = 0; i < count; ++i) {
    ComboResult& r = out[i];
    const std::uint64_t index = r.index;
    r = ComboResult{};
    r.index = index;
    r.x = x[i];
    r.y = y[i];
    r.z = z[i];
    r.longTrades = static_cast<std::int16_t>(figure(kLongTrades, i));
    r.shortTrades = static_cast<std::int16_t>(figure(kShortTrades, i));
    r.longProfit = figure(kLongProfit, i);
    r.shortProfit = figure(kShortProfit, i);
    r.openPosition = static_cast<std::int16_t>(figure(kOpenPosition, i));
    r.openProfit = figure(kOpenProfit, i);
    if (!allFigures) continue;
    r.wins = static_cast<std::int32_t>(figure(kWins, i));
    r.maxDrawdown = figure(kMaxDrawdown, i);
    r.equityDrawdown = figure(kEquityDrawdown, i);
    r.daysInMarket = static_cast<std::int32_t>(figure(kDaysInMarket, i));
    r.grossProfit = figure(kGrossProfit, i);
    r.grossLoss = figure(kGrossLoss, i);
  }
}

}  // namespace

void RunLanes(const PreparedDays& days, const float* x, const float* y, const float* z,
              std::size_t count, ComboResult* out, const TradeCosts& costs, bool allFigures) {
  // A combination whose X is not below any day's change opens no position:
  // its figures are those of a run without a trade, every one 0, and the
  // lanes need not step it (the entry's test is X < the day's change).
  std::size_t entering = 0;
  for (std::size_t i = 0; i < count; ++i) entering += x[i] < days.largestChange ? 1 : 0;
  if (entering == count) return RunEveryLane(days, x, y, z, count, out, costs, allFigures);
  thread_local std::vector<float> ex, ey, ez;
  thread_local std::vector<ComboResult> results;
  ex.clear();
  ey.clear();
  ez.clear();
  for (std::size_t i = 0; i < count; ++i) {
    if (!(x[i] < days.largestChange)) continue;
    ex.push_back(x[i]);
    ey.push_back(y[i]);
    ez.push_back(z[i]);
  }
  results.resize(entering);
  RunEveryLane(days, ex.data(), ey.data(), ez.data(), entering, results.data(), costs, allFigures);
  std::size_t next = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t index = out[i].index;
    if (x[i] < days.largestChange) {
      out[i] = results[next++];
    } else {
      out[i] = ComboResult{};
      out[i].x = x[i];
      out[i].y = y[i];
      out[i].z = z[i];
    }
    out[i].index = index;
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

std::uint64_t CountHundredthMisses(std::uint32_t first, std::uint32_t last, std::uint32_t stride) {
  return HWY_DYNAMIC_DISPATCH(CountHundredthMisses)(first, last, std::max<std::uint32_t>(stride, 1));
}

}  // namespace zelvora::backtest
#endif  // HWY_ONCE
