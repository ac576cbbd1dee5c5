// zelvora-backtest's engine side: grid specs read as the P prompt reads the
// same text, the SIMD lanes bit-identical to the break-out engine on random
// grids and closes, the sweep's order and shares over threads, and the
// ranking with its ties.
#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "backtest/heat_map.h"
#include "backtest/parameter_grid.h"
#include "backtest/progress.h"
#include "backtest/ranking.h"
#include "backtest/simd_lanes.h"
#include "backtest/sweep.h"
#include "platform/numbers.h"
#include "trading/breakout_rules.h"

namespace zelvora::backtest {
namespace {

std::vector<float> Values(const std::string& spec) {
  Result<std::vector<float>> values = ParseGridSpec(spec);
  EXPECT_TRUE(values.ok()) << spec << ": " << values.message();
  return values.ok() ? std::move(values).value() : std::vector<float>();
}

float Typed(const std::string& text) {
  float value = 0.0f;
  EXPECT_TRUE(ParseReal(text, value)) << text;
  return value;
}

std::uint32_t Bits(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

TEST(GridSpec, ValuesAreTheRealsThePromptGivesForTheSameText) {
  struct Case {
    std::string spec;
    std::vector<std::string> typed;
  };
  const std::vector<Case> cases = {
      {"5", {"5"}},
      {"-0", {"-0"}},
      {"0.5,1,2", {"0.5", "1", "2"}},
      // Exact decimal steps: 0.1 added again and again in single precision
      // would give 0.3 as 0.30000001.
      {"0:0.5:0.1", {"0", "0.1", "0.2", "0.3", "0.4", "0.5"}},
      {"1:0:-0.25", {"1", "0.75", "0.5", "0.25", "0"}},
      {"-1:1:0.7", {"-1", "-0.3", "0.4"}},
      {"1e-1:3e-1:1e-1", {"0.1", "0.2", "0.3"}},
      {"99.99:100.02:0.01", {"99.99", "100", "100.01", "100.02"}},
      {"0.1:0.3:0.1,7", {"0.1", "0.2", "0.3", "7"}},
      {"16777217", {"16777217"}},
  };
  for (const Case& c : cases) {
    const std::vector<float> values = Values(c.spec);
    ASSERT_EQ(values.size(), c.typed.size()) << c.spec;
    for (std::size_t i = 0; i < values.size(); ++i) {
      EXPECT_EQ(Bits(values[i]), Bits(Typed(c.typed[i]))) << c.spec << " value " << i;
    }
  }
}

TEST(GridSpec, RefusesWhatIsNoNumberListOrRangeNamingTheItem) {
  struct Case {
    const char* spec;
    const char* message;
  };
  const Case cases[] = {
      {"", "an empty parameter list"},
      {"abc", "'abc' is not a number"},
      {"1,", "'' is not a number"},
      {",1", "'' is not a number"},
      {"1..2", "'1..2' is not a number"},
      {"1:2", "'1:2': a range is start:stop:step"},
      {"1:2:3:4", "'1:2:3:4': a range is start:stop:step"},
      {"0:1:0", "'0:1:0': the step is 0"},
      {"0:1:-0.1", "'0:1:-0.1': the step leads away from the stop"},
      {"1:0:0.5", "'1:0:0.5': the step leads away from the stop"},
      {"1e", "'1e' is not a number"},
      {"1e40", "'1e40' is beyond the range of a real"},
      {"0:100000000:1", "'0:100000000:1' gives more than 10000000 values"},
      {"--1", "'--1' is not a number"},
      {"1 ", "'1 ' is not a number"},
      {"0x10", "'0x10' is not a number"},
      {"0:1:1e-40", "'0:1:1e-40': the numbers are too far apart in size"},
      {"1,0:x:1", "'x' is not a number"},
      {"1234567890123456789012345678901", "'1234567890123456789012345678901' has more than 30 significant digits"},
  };
  for (const Case& c : cases) {
    const Result<std::vector<float>> values = ParseGridSpec(c.spec);
    EXPECT_FALSE(values.ok()) << c.spec;
    EXPECT_EQ(values.message(), c.message) << c.spec;
  }
}

// Closes with runs, reversals, flat days and zeros.
std::vector<float> RandomCloses(std::mt19937& random, std::size_t count) {
  std::vector<float> closes;
  float close = 100.0f;
  std::uniform_real_distribution<float> move(-0.06f, 0.06f);
  std::uniform_int_distribution<int> pick(0, 39);
  for (std::size_t i = 0; i < count; ++i) {
    const int p = pick(random);
    if (p == 0) {
      closes.push_back(0.0f);
      continue;
    }
    if (p > 3) close = close * (1.0f + move(random));
    if (p == 1) close = close * 0.5f;
    closes.push_back(p == 2 && !closes.empty() ? closes.back() : close);
  }
  return closes;
}

// Parameters around the interesting values: negative X, Z of 0, 100 and
// beyond, stops of 0 and below.
float RandomParam(std::mt19937& random, const std::vector<float>& specials, float low, float high) {
  std::uniform_int_distribution<int> pick(0, static_cast<int>(specials.size()) * 2);
  const int p = pick(random);
  if (p < static_cast<int>(specials.size())) return specials[static_cast<std::size_t>(p)];
  return std::uniform_real_distribution<float>(low, high)(random);
}

void ExpectSame(const ComboResult& lanes, const ComboResult& engine, const std::string& where) {
  EXPECT_EQ(lanes.longTrades, engine.longTrades) << where;
  EXPECT_EQ(lanes.shortTrades, engine.shortTrades) << where;
  EXPECT_EQ(Bits(lanes.longProfit), Bits(engine.longProfit)) << where;
  EXPECT_EQ(Bits(lanes.shortProfit), Bits(engine.shortProfit)) << where;
  EXPECT_EQ(lanes.openPosition, engine.openPosition) << where;
  EXPECT_EQ(Bits(lanes.openProfit), Bits(engine.openProfit)) << where;
  EXPECT_EQ(lanes.wins, engine.wins) << where;
  EXPECT_EQ(Bits(lanes.maxDrawdown), Bits(engine.maxDrawdown)) << where;
  EXPECT_EQ(Bits(lanes.equityDrawdown), Bits(engine.equityDrawdown)) << where;
  EXPECT_EQ(lanes.daysInMarket, engine.daysInMarket) << where;
  EXPECT_EQ(Bits(lanes.grossProfit), Bits(engine.grossProfit)) << where;
  EXPECT_EQ(Bits(lanes.grossLoss), Bits(engine.grossLoss)) << where;
}

void CompareWithEngine();

// Every instruction set this machine can run (AVX-512, AVX2, SSE4, ...),
// each forced in turn.
TEST(SimdLanes, BitIdenticalToTheEngineOnRandomGridsAndClosesOnEveryInstructionSet) {
  for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    SCOPED_TRACE(hwy::TargetName(target));
    EXPECT_STREQ(LaneTargetName(), hwy::TargetName(target));
    CompareWithEngine();
  }
  hwy::SetSupportedTargetsForTest(0);
}

// The lanes slow the stop down by 1/100 by multiplication: the same real as
// the division for every single-precision real of magnitude 2^-114 or more,
// infinities included, tried one by one on every instruction set (about two
// seconds in all). The lanes divide where a Z above 100 can take the stop
// lower.
TEST(SimdLanes, StopDividedBy100ByMultiplicationIsTheDivisionForEveryReal) {
  // Every real in an optimised build; the sanitizer build, unoptimised and
  // many times slower, tries one stretch of patterns in 4096.
#if defined(__SANITIZE_ADDRESS__) || !defined(__OPTIMIZE__)
  constexpr std::uint32_t kStride = 4096;
#else
  constexpr std::uint32_t kStride = 1;
#endif
  for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    SCOPED_TRACE(hwy::TargetName(target));
    EXPECT_EQ(CountHundredthMisses(0x06800000u, 0x7f800000u, kStride), 0u);  // 2^-114 to +infinity
    EXPECT_EQ(CountHundredthMisses(0x86800000u, 0xff800000u, kStride), 0u);  // and below 0
    EXPECT_EQ(CountHundredthMisses(0u, 0u), 0u);                    // 0
    // Below 2^-114 it misses, and the count sees it (where there is a fused
    // multiply-add to miss with).
    if (std::string(hwy::TargetName(target)).rfind("AVX", 0) == 0) {
      EXPECT_GT(CountHundredthMisses(0x00000096u, 0x067fffffu), 0u);
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

// A combination whose X is not below any day's change opens no position, and
// the lanes leave it out; those beside it run as before. X on the largest
// change, a step either side of it, beyond every change, infinite and not a
// number, mixed with X that trade, on every instruction set; closes that are
// not a number make changes that are not one too.
TEST(SimdLanes, CombinationsThatNeverEnterAreLeftOutAndTheOthersRunAsTheEngine) {
  std::mt19937 random(20261214);
  std::vector<float> closes = RandomCloses(random, 120);
  closes[40] = std::numeric_limits<float>::quiet_NaN();
  const PreparedDays days = PrepareDays(closes, 0, 0, 119);
  const float largest = days.largestChange;
  ASSERT_TRUE(std::isfinite(largest));
  const float xs[] = {0.5f, largest, std::nextafter(largest, 0.0f), std::nextafter(largest, 1e9f),
                      1e6f, std::numeric_limits<float>::infinity(),
                      std::numeric_limits<float>::quiet_NaN(), 0.0f, -1.0f, largest / 2};
  std::vector<float> x, y, z;
  for (float xi : xs) {
    for (float yi : {10.0f, 60.0f}) {
      for (float zi : {0.0f, 5.0f, 150.0f}) {
        x.push_back(xi);
        y.push_back(yi);
        z.push_back(zi);
      }
    }
  }
  for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    SCOPED_TRACE(hwy::TargetName(target));
    for (const TradeCosts costs : {TradeCosts{}, TradeCosts{0.5f, true}}) {
      std::vector<ComboResult> lanes(x.size());
      for (std::size_t i = 0; i < lanes.size(); ++i) lanes[i].index = 1000 + i;
      RunLanes(days, x.data(), y.data(), z.data(), x.size(), lanes.data(), costs);
      for (std::size_t i = 0; i < x.size(); ++i) {
        const std::string where = "x " + std::to_string(x[i]) + " y " + std::to_string(y[i]) +
                                  " z " + std::to_string(z[i]);
        const ComboResult engine = RunEngine(closes, 0, 0, 119, x[i], y[i], z[i], costs);
        ExpectSame(lanes[i], engine, where);
        EXPECT_EQ(lanes[i].index, 1000 + i) << where;
        EXPECT_EQ(Bits(lanes[i].x), Bits(x[i])) << where;
        if (!(x[i] < largest)) {
          EXPECT_EQ(engine.Trades() + std::abs(engine.openPosition), 0) << where;
        }
      }
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

// ZELVORA_LANES_ROUNDS (default 40) and ZELVORA_LANES_SEED (default
// 20261212) make the longer runs that docs/testing.md describes.
int EnvOr(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value == nullptr ? fallback : std::atoi(value);
}

void CompareWithEngine() {
  std::mt19937 random(static_cast<std::mt19937::result_type>(EnvOr("ZELVORA_LANES_SEED", 20261212)));
  const int rounds = EnvOr("ZELVORA_LANES_ROUNDS", 40);
  for (int round = 0; round < rounds; ++round) {
    std::vector<float> closes = RandomCloses(random, 60 + 10 * static_cast<std::size_t>(round % 40));
    // Now and then a close no profit can be made of in single precision:
    // the lanes then decide every exit by the engine's division.
    if (round % 10 == 9) {
      const float wild[] = {std::numeric_limits<float>::infinity(), 3e38f, 2e30f};
      closes[closes.size() / 2] = wild[round / 10 % 3];
    }
    const std::int32_t first = 2;
    const std::int32_t from = first + round % 5;
    const std::int32_t to = first + static_cast<std::int32_t>(closes.size()) - 1 - round % 3;
    const PreparedDays days = PrepareDays(closes, first, from, to);
    const std::size_t count = 1 + static_cast<std::size_t>(round % 40) * 7;  // ragged tails too
    std::vector<float> x(count), y(count), z(count);
    // Every fifth round only X near the largest change: entries are rare,
    // and whole groups of lanes spend most days flat.
    const bool rare = round % 5 == 3 && std::isfinite(days.largestChange);
    for (std::size_t i = 0; i < count; ++i) {
      x[i] = rare ? days.largestChange * std::uniform_real_distribution<float>(0.5f, 1.02f)(random)
                  : RandomParam(random, {-1.0f, 0.0f, 1.0f, 2.0f, -0.0f}, -3.0f, 8.0f);
      // Stops at and around the least retrace (2^-17), tiny and subnormal
      // ones, and Z that decays a stop into subnormal numbers within days.
      y[i] = RandomParam(random,
                         {0.0f, 50.0f, 100.0f, -10.0f, 0x1p-17f, 0x1.fffffep-18f, 0x1p-20f, 1e-30f,
                          1e-40f, -1e-40f, 1e6f},
                         -20.0f, 150.0f);
      // Every other round keeps Z within 100, where the lanes decide exits by
      // multiplication; the others reach Z above 100 and 200.
      z[i] = round % 2 == 0
                 ? RandomParam(random, {0.0f, 100.0f, 99.9f, 99.999f, -5.0f, 10.0f, 1e-40f}, -10.0f,
                               100.0f)
                 : RandomParam(random, {0.0f, 100.0f, 150.0f, 200.0f, -5.0f, 10.0f}, -10.0f, 250.0f);
    }
    // No cost (the summary's own figures), costs that turn small gains into
    // losses, and percent figures, entries at a close of 0 included.
    TradeCosts costs;
    costs.cost = round % 4 == 0 ? 0.0f : RandomParam(random, {0.0f, 0.5f, -0.25f}, 0.0f, 3.0f);
    costs.percent = round % 3 == 1;
    std::vector<ComboResult> lanes(count), summary(count);
    RunLanes(days, x.data(), y.data(), z.data(), count, lanes.data(), costs);
    RunLanes(days, x.data(), y.data(), z.data(), count, summary.data(), costs, false);
    for (std::size_t i = 0; i < count; ++i) {
      const ComboResult engine = RunEngine(closes, first, from, to, x[i], y[i], z[i], costs);
      const std::string where = "round " + std::to_string(round) + " combination " +
                                std::to_string(i) + " cost " + std::to_string(costs.cost) +
                                (costs.percent ? " percent" : "");
      ExpectSame(lanes[i], engine, where);
      // The summary's figures alone: the same bits.
      ComboResult kept = engine;
      kept.wins = kept.daysInMarket = 0;
      kept.maxDrawdown = kept.equityDrawdown = kept.grossProfit = kept.grossLoss = 0.0f;
      ExpectSame(summary[i], kept, where + " (summary)");
    }
  }
}

// Stops equal to a retrace the engine meets, and one step either side: the
// lanes' exit test by multiplication cannot settle these, and must take the
// engine's division. Over a decaying stop too.
TEST(SimdLanes, StopsOnAndBesideARetraceExitAsTheEngineDoes) {
  std::mt19937 random(20261213);
  const std::vector<float> closes = RandomCloses(random, 300);
  BreakoutRules rules(closes, 0);
  BreakoutParams wide;
  wide.X = 0.5f;
  wide.Y = 1000.0f;
  rules.StartRun(wide);
  std::vector<float> y;
  for (std::int32_t day = 1; day < 300 && y.size() < 240; ++day) {
    const DayOutcome outcome = rules.StepDay(day);
    const float retrace = rules.state().retrace;
    if (!outcome.wasOpen || !(retrace < 0.0f)) continue;
    for (const float stop : {-retrace, std::nextafter(-retrace, 0.0f),
                             std::nextafter(-retrace, std::numeric_limits<float>::infinity())}) {
      y.push_back(stop);
    }
  }
  ASSERT_GT(y.size(), 30u);
  const PreparedDays days = PrepareDays(closes, 0, 0, 299);
  for (const float z : {0.0f, 0.5f}) {
    for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
      hwy::SetSupportedTargetsForTest(target);
      const std::vector<float> x(y.size(), 0.5f), zs(y.size(), z);
      std::vector<ComboResult> lanes(y.size());
      RunLanes(days, x.data(), y.data(), zs.data(), y.size(), lanes.data());
      for (std::size_t i = 0; i < y.size(); ++i) {
        ExpectSame(lanes[i], RunEngine(closes, 0, 0, 299, 0.5f, y[i], z),
                   std::string(hwy::TargetName(target)) + " y " + std::to_string(y[i]) + " z " +
                       std::to_string(z));
      }
    }
    hwy::SetSupportedTargetsForTest(0);
  }
}

// The worked example of the break-out rules: X 2, Y 50, closes 100 103 106
// 104 102: one long from 103 to 104 (profit 1), flat at the end. With a 0 X
// the last day's fall opens a short that stays open at 0.
TEST(SimdLanes, WorkedExample) {
  const std::vector<float> closes = {100, 103, 106, 104, 102};
  const PreparedDays days = PrepareDays(closes, 10, 10, 14);
  const float x[] = {2.0f, 2.0f, 0.0f}, y[] = {50.0f, 50.0f, 50.0f}, z[] = {0.0f, 10.0f, 0.0f};
  ComboResult r[3];
  RunLanes(days, x, y, z, 3, r);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(r[i].longTrades, 1);
    EXPECT_EQ(r[i].shortTrades, 0);
    EXPECT_EQ(r[i].longProfit, 1.0f);
    EXPECT_EQ(r[i].openPosition, 0);
    EXPECT_EQ(r[i].Ranking(), 1.0f);
  }
  EXPECT_EQ(r[2].longTrades, 1);
  EXPECT_EQ(r[2].openPosition, -1);
  EXPECT_EQ(r[2].openProfit, 0.0f);
}

// The figures beside the summary, worked by hand, through the engine and the
// lanes alike. X 2, Y 10, Z 0 over closes 100 103 106 105 101 97 99 99 96 98
// 101 102: a long 103 -> 105 (+2), a short 101 -> 99 (+2), a short 96 -> 98
// (-2), then a long from 101 open at 102 (+1). Closed totals 2, 4, 2; equity
// after each day 0 3 2 2 6 4 4 4 2 2 3; in the market on 7 days.
TEST(RunFigures, WinsDrawdownsDaysAndGrossFiguresWithCostsAndPercent) {
  struct Expected {
    int wins, daysInMarket;
    float longProfit, shortProfit, openProfit, maxDrawdown, equityDrawdown, grossProfit,
        grossLoss;
  };
  struct Case {
    std::string what;
    std::vector<float> closes;
    TradeCosts costs;
    Expected expected;
  };
  const std::vector<float> three = {100, 103, 106, 105, 101, 97, 99, 99, 96, 98, 101, 102};
  const std::vector<Case> cases = {
      {"no cost", three, {}, {2, 7, 2.0f, 0.0f, 1.0f, 2.0f, 4.0f, 4.0f, 2.0f}},
      // Trades 1.5, 1.5, -2.5: totals 1.5, 3, 0.5; equity falls from 5.5 to
      // 0.5. The open position bears no cost.
      {"cost 0.5", three, {0.5f, false}, {2, 7, 1.5f, -1.0f, 1.0f, 2.5f, 5.0f, 3.0f, 2.5f}},
      // A cost above every gain: three losses.
      {"cost 3", three, {3.0f, false}, {0, 7, -1.0f, -6.0f, 1.0f, 7.0f, 10.0f, 0.0f, 7.0f}},
      // Each trade in percent of its entry: 200/103, 200/101, -200/96, and
      // the open long 100/101. Equity peaks at 200/103 + 400/101 on the
      // second short's best day and falls to the third trade's total.
      {"percent", three, {0.0f, true},
       {2, 7, 1.9417476f, -0.10313523f, 0.990099f, 2.0833333f, 4.0635313f, 3.9219456f,
        2.0833333f}},
      // An entry at a close of 0 is worth 0 percent: neither won nor lost.
      {"entry at 0", {100, 0, 5}, {0.0f, false}, {0, 1, 0.0f, -5.0f, 0.0f, 5.0f, 5.0f, 0.0f, 5.0f}},
      {"entry at 0, percent", {100, 0, 5}, {0.0f, true},
       {0, 1, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    const auto last = static_cast<std::int32_t>(c.closes.size()) - 1;
    const PreparedDays days = PrepareDays(c.closes, 0, 0, last);
    const float x = 2.0f, y = 10.0f, z = 0.0f;
    ComboResult lanes;
    RunLanes(days, &x, &y, &z, 1, &lanes, c.costs);
    const ComboResult engine = RunEngine(c.closes, 0, 0, last, x, y, z, c.costs);
    ExpectSame(lanes, engine, c.what);
    const Expected& e = c.expected;
    EXPECT_EQ(engine.wins, e.wins) << c.what;
    EXPECT_EQ(engine.daysInMarket, e.daysInMarket) << c.what;
    EXPECT_FLOAT_EQ(engine.longProfit, e.longProfit) << c.what;
    EXPECT_FLOAT_EQ(engine.shortProfit, e.shortProfit) << c.what;
    EXPECT_FLOAT_EQ(engine.openProfit, e.openProfit) << c.what;
    EXPECT_FLOAT_EQ(engine.maxDrawdown, e.maxDrawdown) << c.what;
    EXPECT_FLOAT_EQ(engine.equityDrawdown, e.equityDrawdown) << c.what;
    EXPECT_FLOAT_EQ(engine.grossProfit, e.grossProfit) << c.what;
    EXPECT_FLOAT_EQ(engine.grossLoss, e.grossLoss) << c.what;
  }
}

// A cost of 0 leaves the summary's figures exactly the engine's own tally.
TEST(RunFigures, NoCostKeepsTheEnginesSumsBitForBit) {
  std::mt19937 random(11);
  const std::vector<float> closes = RandomCloses(random, 300);
  for (const float x : {0.0f, 0.5f, 2.0f}) {
    BreakoutRules rules(closes, 0);
    BreakoutParams params;
    params.X = x;
    params.Y = 30.0f;
    params.Z = 2.0f;
    rules.StartRun(params);
    for (std::int32_t day = 1; day < 300; ++day) rules.StepDay(day);
    const ComboResult r = RunEngine(closes, 0, 0, 299, x, 30.0f, 2.0f, TradeCosts{0.0f, false});
    EXPECT_EQ(Bits(r.longProfit), Bits(rules.tally().longProfit)) << x;
    EXPECT_EQ(Bits(r.shortProfit), Bits(rules.tally().shortProfit)) << x;
    EXPECT_EQ(r.Trades(), rules.tally().longCount + rules.tally().shortCount) << x;
    EXPECT_EQ(Bits(r.openProfit), Bits(rules.FinishRun().openProfit)) << x;
  }
}

// The heat map's colours as readers without red, green or blue cones see
// them (Machado, Oliveira and Fernandes' full-strength simulation in linear
// RGB). Losses and gains of the same size stay far apart, and for the two
// common red-green deficiencies they lie on opposite sides of the blue-yellow
// axis those readers keep; the third parameter's colours grow lighter from
// the first value to the last for every reader.
TEST(HeatMapColours, TellLossesFromGainsAndOrderTheThirdParameterForEveryColourVision) {
  using Matrix = std::array<std::array<double, 3>, 3>;
  const Matrix normal = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  const Matrix protan = {{{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216},
                          {-0.003882, -0.048116, 1.051998}}};
  const Matrix deutan = {{{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413},
                          {-0.011820, 0.042940, 0.968881}}};
  const Matrix tritan = {{{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602},
                          {0.004733, 0.691367, 0.303900}}};
  const auto linear = [](std::uint8_t c) {
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  // Seen through `m`, in linear RGB.
  const auto seen = [&](HeatMapColour c, const Matrix& m) {
    const double in[3] = {linear(c.r), linear(c.g), linear(c.b)};
    std::array<double, 3> out{};
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) out[i] += m[i][j] * in[j];
      out[i] = std::clamp(out[i], 0.0, 1.0);
    }
    return out;
  };
  const auto lightness = [](const std::array<double, 3>& c) {
    return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
  };
  const auto blueYellow = [](const std::array<double, 3>& c) { return (c[0] + c[1]) / 2 - c[2]; };
  const struct {
    const char* name;
    const Matrix* m;
  } visions[] = {{"normal", &normal}, {"protan", &protan}, {"deutan", &deutan}, {"tritan", &tritan}};
  for (const auto& vision : visions) {
    SCOPED_TRACE(vision.name);
    for (double t : {0.1, 0.25, 0.5, 1.0}) {
      const auto loss = seen(FigureColour(-t), *vision.m), gain = seen(FigureColour(t), *vision.m);
      double apart = 0;
      for (int i = 0; i < 3; ++i) apart += (loss[i] - gain[i]) * (loss[i] - gain[i]);
      EXPECT_GT(std::sqrt(apart), 0.1) << t;
      if (vision.m == &protan || vision.m == &deutan) {
        EXPECT_GT(blueYellow(loss), 0.0) << t;
        EXPECT_LT(blueYellow(gain), 0.0) << t;
      }
    }
    for (std::size_t n : {2u, 5u, 12u}) {
      for (std::size_t k = 1; k < n; ++k) {
        EXPECT_GT(lightness(seen(ThirdColour(k, n), *vision.m)),
                  lightness(seen(ThirdColour(k - 1, n), *vision.m)))
            << k << " of " << n;
      }
    }
  }
}

TEST(Sweep, DeliversEveryCombinationInGridOrderOnAnyNumberOfThreads) {
  std::mt19937 random(7);
  const std::vector<float> closes = RandomCloses(random, 400);
  const PreparedDays days = PrepareDays(closes, 2, 2, 401);
  Grid grid{Values("-1:4:0.25"), Values("0:100:5"), Values("0,10,100,150")};
  for (unsigned threads : {1u, 2u, 3u}) {
    SweepOptions options;
    options.threads = threads;
    options.end = grid.Size();
    std::uint64_t next = 0;
    bool ordered = true;
    ASSERT_TRUE(Sweep(days, grid, options, [&](std::span<const ComboResult> rows, std::uint64_t) {
      for (const ComboResult& r : rows) {
        ordered = ordered && r.index == next;
        if (next % 97 == 0) {
          ExpectSame(r, RunEngine(closes, 2, 2, 401, grid.X(next), grid.Y(next), grid.Z(next)),
                     "combination " + std::to_string(next));
        }
        ++next;
      }
    }));
    EXPECT_TRUE(ordered) << threads << " threads";
    EXPECT_EQ(next, grid.Size()) << threads << " threads";
  }
}

// With keepBest each chunk hands over its best rows alone, in grid order:
// the best K of all that arrive are the grid's best K, on any thread count,
// and the combinations counted are the whole grid.
TEST(Sweep, KeepBestHandsOverEachChunksBestAndTheGridsBestAmongThem) {
  std::mt19937 random(11);
  const std::vector<float> closes = RandomCloses(random, 300);
  const PreparedDays days = PrepareDays(closes, 2, 2, 301);
  Grid grid{Values("0:3:0.05"), Values("1:100:3"), Values("0:9:1")};
  for (const RankingRule rule : {RankingRule{}, RankingRule{RankBy::kClosed, 5}}) {
    TopK everyRow(4, rule);
    SweepOptions all;
    all.threads = 1;
    all.end = grid.Size();
    ASSERT_TRUE(Sweep(days, grid, all, [&](std::span<const ComboResult> rows, std::uint64_t) {
      for (const ComboResult& r : rows) everyRow.Offer(r);
    }));
    for (unsigned threads : {1u, 2u, 3u}) {
      SweepOptions options = all;
      options.threads = threads;
      options.keepBest = 4;
      options.ranking = rule;
      TopK kept(4, rule);
      std::uint64_t combinations = 0, rowsHanded = 0, lastIndex = 0;
      bool ordered = true;
      ASSERT_TRUE(Sweep(days, grid, options, [&](std::span<const ComboResult> rows, std::uint64_t n) {
        for (const ComboResult& r : rows) {
          ordered = ordered && (rowsHanded == 0 || r.index > lastIndex);
          lastIndex = r.index;
          ++rowsHanded;
          kept.Offer(r);
        }
        combinations += n;
      }));
      EXPECT_TRUE(ordered) << threads;
      EXPECT_EQ(combinations, grid.Size()) << threads;
      EXPECT_LT(rowsHanded, grid.Size() / 4) << threads;
      const std::vector<ComboResult> want = everyRow.Sorted(), got = kept.Sorted();
      ASSERT_EQ(got.size(), want.size());
      for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i].index, want[i].index) << i;
    }
  }
}

TEST(Sweep, SharesCoverTheGridOnceInOrder) {
  for (std::uint64_t size : {1u, 7u, 100u, 1001u}) {
    for (std::uint64_t n : {1u, 2u, 3u, 8u}) {
      std::uint64_t expected = 0;
      for (std::uint64_t k = 1; k <= n; ++k) {
        std::uint64_t begin, end;
        ShareOf(size, k, n, begin, end);
        EXPECT_EQ(begin, expected) << size << " " << k << "/" << n;
        expected = end;
      }
      EXPECT_EQ(expected, size);
    }
  }
}

TEST(Ranking, HigherFigureThenFewerTradesThenSmallerXYZ) {
  auto combo = [](float profit, int trades, float x, float y, float z) {
    ComboResult r;
    r.longProfit = profit;
    r.longTrades = static_cast<std::int16_t>(trades);
    r.x = x;
    r.y = y;
    r.z = z;
    return r;
  };
  const ComboResult nan = combo(std::nanf(""), 0, 0, 0, 0);
  const std::vector<ComboResult> ordered = {
      combo(5, 3, 9, 9, 9), combo(4, 1, 9, 9, 9), combo(4, 2, 1, 9, 9),
      combo(4, 2, 2, 1, 9), combo(4, 2, 2, 2, 0), combo(4, 2, 2, 2, 1),
      combo(-1, 0, 0, 0, 0), nan};
  for (std::size_t i = 0; i + 1 < ordered.size(); ++i) {
    EXPECT_TRUE(RanksBefore(ordered[i], ordered[i + 1])) << i;
    EXPECT_FALSE(RanksBefore(ordered[i + 1], ordered[i])) << i;
  }
  TopK top(3);
  for (auto it = ordered.rbegin(); it != ordered.rend(); ++it) top.Offer(*it);
  const std::vector<ComboResult> best = top.Sorted();
  ASSERT_EQ(best.size(), 3u);
  EXPECT_EQ(best[0].longProfit, 5.0f);
  EXPECT_EQ(best[1].longTrades, 1);
  EXPECT_EQ(best[2].x, 1.0f);
}

// The bar fills the width it is given, and the time left is the time so far
// scaled by the share still to do.
TEST(Progress, BarWithShareDoneAndTimeLeft) {
  struct Case {
    std::uint64_t done, total;
    double elapsed;
    int width;
    std::string line;
  };
  const std::vector<Case> cases = {
      {0, 100, 0.6, 40, "sweep [.....................]   0%  0:01"},
      {25, 100, 10.0, 60, "sweep [######..................]  25%  0:10  about 0:30 left"},
      {3, 4, 5400.0, 50, "sweep [#######...]  75%  1:30:00  about 30:00 left"},
      {4, 4, 2.0, 30, "sweep [] 100%  0:02  about 0:00 left"},
  };
  for (const Case& c : cases) {
    const std::string line = Progress::Line(c.done, c.total, c.elapsed, "sweep", c.width);
    EXPECT_EQ(line, c.line);
    if (line.find("[]") == std::string::npos) {
      EXPECT_EQ(line.size(), static_cast<std::size_t>(c.width));
    }
  }
}

}  // namespace
}  // namespace zelvora::backtest
