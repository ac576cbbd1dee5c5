// The break-out engine on small hand-made windows: entries, exits, the stop's
// slow-down, the tally and the value of a position left open.
#include "trading/breakout_rules.h"

#include <gtest/gtest.h>

#include <vector>

namespace zelvora {
namespace {

// Windows start at an arbitrary record number, so that days are record numbers.
constexpr std::int32_t kFirst = 37;

struct Day {
  DayOutcome outcome;
  TradeState state;  // after the day
};

// Steps every day of the window after the first, as the display does.
struct Replay {
  Replay(std::vector<float> closesIn, BreakoutParams params)
      : closes(std::move(closesIn)), rules(closes, kFirst) {
    rules.StartRun(params);
    for (std::int32_t d = kFirst + 1; d < kFirst + static_cast<std::int32_t>(closes.size()); ++d) {
      DayOutcome outcome = rules.StepDay(d);
      days.push_back({outcome, rules.state()});
    }
  }
  // Day number k of the window: 1 is the first stepped day.
  const Day& day(int k) const { return days.at(static_cast<std::size_t>(k - 1)); }

  std::vector<float> closes;
  BreakoutRules rules;
  std::vector<Day> days;
};

BreakoutParams Params(float x, float y, float z) {
  BreakoutParams p;
  p.X = x;
  p.Y = y;
  p.Z = z;
  return p;
}

TEST(BreakoutRules, WorkedExampleWithoutSlowDown) {
  Replay run({100.0f, 103.0f, 106.0f, 104.0f, 102.0f}, Params(2.0f, 50.0f, 0.0f));

  const Day& d1 = run.day(1);
  EXPECT_FLOAT_EQ(d1.state.change, 3.0f);
  EXPECT_FALSE(d1.outcome.wasOpen);
  EXPECT_EQ(d1.outcome.opened, 1);
  EXPECT_EQ(d1.outcome.closed, 0);
  EXPECT_EQ(d1.state.position, 1);
  EXPECT_EQ(d1.state.entryDay, kFirst + 1);
  EXPECT_EQ(d1.state.entryPrice, 103.0f);
  EXPECT_EQ(d1.state.maxProfit, 0.1f);
  EXPECT_EQ(d1.state.retrace, 0.0f);
  EXPECT_EQ(d1.state.stop, 50.0f);

  const Day& d2 = run.day(2);
  EXPECT_TRUE(d2.outcome.wasOpen);
  EXPECT_EQ(d2.outcome.opened, 0);  // a break-out of 2.91 while long
  // Single precision, divided first: 106 x 100 / 103 would give 2.9126213.
  EXPECT_EQ(d2.state.change, 2.9126129f);
  EXPECT_EQ(d2.state.profit, 3.0f);
  EXPECT_EQ(d2.state.maxProfit, 3.0f);
  EXPECT_EQ(d2.state.retrace, 0.0f);
  EXPECT_EQ(d2.state.entryDay, kFirst + 1);

  const Day& d3 = run.day(3);
  EXPECT_TRUE(d3.outcome.wasOpen);
  EXPECT_EQ(d3.state.profit, 1.0f);
  EXPECT_EQ(d3.state.maxProfit, 3.0f);
  EXPECT_EQ(d3.state.retrace, 1.0f * 100.0f / 3.0f - 100.0f);
  EXPECT_FLOAT_EQ(d3.state.retrace, -66.666664f);
  EXPECT_EQ(d3.outcome.closed, 1);
  EXPECT_EQ(d3.outcome.tradeProfit, 1.0f);
  EXPECT_EQ(d3.state.position, 0);
  EXPECT_EQ(d3.state.stop, 50.0f);
  // The closed trade is still described by its entry.
  EXPECT_EQ(d3.state.entryDay, kFirst + 1);
  EXPECT_EQ(d3.state.entryPrice, 103.0f);

  const Day& d4 = run.day(4);
  EXPECT_EQ(d4.state.change, -1.9230804f);
  EXPECT_FALSE(d4.outcome.wasOpen);
  EXPECT_EQ(d4.outcome.opened, 0);
  EXPECT_EQ(d4.state.position, 0);
  EXPECT_EQ(d4.state.retrace, 0.0f);
  // Flat days leave profit and maxProfit as they were.
  EXPECT_EQ(d4.state.profit, 1.0f);
  EXPECT_EQ(d4.state.maxProfit, 3.0f);

  const TradeTally& t = run.rules.tally();
  EXPECT_EQ(t.longCount, 1);
  EXPECT_EQ(t.shortCount, 0);
  EXPECT_EQ(t.longProfit, 1.0f);
  EXPECT_EQ(t.shortProfit, 0.0f);
  EXPECT_EQ(t.totalProfit, 1.0f);
  EXPECT_EQ(run.rules.FinishRun().position, 0);
  EXPECT_EQ(run.rules.FinishRun().openProfit, 0.0f);
}

TEST(BreakoutRules, WorkedExampleWithSlowDown) {
  Replay run({100.0f, 103.0f, 106.0f, 104.0f, 102.0f}, Params(2.0f, 50.0f, 10.0f));
  EXPECT_EQ(run.day(1).outcome.opened, 1);
  EXPECT_EQ(run.day(1).state.stop, 45.0f);  // the entry day shrinks it too
  EXPECT_EQ(run.day(2).state.stop, 40.5f);
  EXPECT_EQ(run.day(3).outcome.closed, 1);  // -66.67 is beyond 40.5
  EXPECT_EQ(run.day(3).outcome.tradeProfit, 1.0f);
  EXPECT_EQ(run.day(3).state.stop, 45.0f);  // back to 50, shrunk the same day
  EXPECT_EQ(run.day(4).state.stop, 40.5f);
  EXPECT_EQ(run.day(4).outcome.opened, 0);
  const TradeTally& t = run.rules.tally();
  EXPECT_EQ(t.longCount, 1);
  EXPECT_EQ(t.longProfit, 1.0f);
  EXPECT_EQ(t.totalProfit, 1.0f);
  EXPECT_EQ(run.rules.FinishRun().position, 0);
}

TEST(BreakoutRules, ComparisonsAreStrict) {
  // 100 to 150 is a change of exactly 50.
  EXPECT_EQ(Replay({100.0f, 150.0f}, Params(50.0f, 50.0f, 0.0f)).day(1).outcome.opened, 0);
  EXPECT_EQ(Replay({100.0f, 150.0f}, Params(49.99f, 50.0f, 0.0f)).day(1).outcome.opened, 1);
  EXPECT_EQ(Replay({150.0f, 75.0f}, Params(50.0f, 50.0f, 0.0f)).day(1).outcome.opened, 0);
  EXPECT_EQ(Replay({150.0f, 75.0f}, Params(49.99f, 50.0f, 0.0f)).day(1).outcome.opened, -1);

  // Long at 110, best 2 at 112, then a profit of 1: a retrace of exactly -50.
  const std::vector<float> closes = {100.0f, 110.0f, 112.0f, 111.0f};
  Replay atStop(closes, Params(5.0f, 50.0f, 0.0f));
  EXPECT_EQ(atStop.day(3).state.retrace, -50.0f);
  EXPECT_EQ(atStop.day(3).outcome.closed, 0);
  EXPECT_EQ(atStop.day(3).state.position, 1);
  Replay beyondStop(closes, Params(5.0f, 49.99f, 0.0f));
  EXPECT_EQ(beyondStop.day(3).outcome.closed, 1);
  EXPECT_EQ(beyondStop.day(3).outcome.tradeProfit, 1.0f);
}

TEST(BreakoutRules, UnchangedCloseAfterEntryIsMeasuredAgainstATenth) {
  // Profit 0 against the entry's maxProfit of 0.1: retrace -100.
  Replay below({100.0f, 110.0f, 110.0f}, Params(5.0f, 99.0f, 0.0f));
  EXPECT_EQ(below.day(2).state.retrace, -100.0f);
  EXPECT_EQ(below.day(2).outcome.closed, 1);
  EXPECT_EQ(below.day(2).outcome.tradeProfit, 0.0f);
  Replay at({100.0f, 110.0f, 110.0f}, Params(5.0f, 100.0f, 0.0f));
  EXPECT_EQ(at.day(2).outcome.closed, 0);
}

TEST(BreakoutRules, NoEntryOnAnExitDay) {
  // Long at 110, best 10 at 120; the fall to 100 closes it and is itself a
  // break-out, which opens nothing. The next fall opens a short.
  Replay run({100.0f, 110.0f, 120.0f, 100.0f, 80.0f}, Params(5.0f, 50.0f, 0.0f));
  EXPECT_EQ(run.day(3).outcome.closed, 1);
  EXPECT_EQ(run.day(3).outcome.opened, 0);
  EXPECT_EQ(run.day(3).outcome.tradeProfit, -10.0f);
  EXPECT_EQ(run.day(3).state.position, 0);
  EXPECT_EQ(run.day(3).state.entryDay, kFirst + 1);
  EXPECT_EQ(run.day(4).outcome.opened, -1);
  EXPECT_EQ(run.day(4).outcome.closed, 0);
  EXPECT_EQ(run.day(4).state.entryDay, kFirst + 4);
  EXPECT_EQ(run.day(4).state.entryPrice, 80.0f);
  EXPECT_EQ(run.day(4).state.maxProfit, 0.1f);
}

TEST(BreakoutRules, BreakOutsWhileOpenChangeNothing) {
  struct Case {
    const char* name;
    std::vector<float> closes;  // entry on day 1, break-outs on days 2 and 3
    std::int16_t position;
  };
  const Case cases[] = {
      {"long", {100.0f, 110.0f, 121.0f, 108.9f}, 1},
      {"short", {100.0f, 90.0f, 81.0f, 89.1f}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Replay run(c.closes, Params(5.0f, 1000.0f, 0.0f));  // a stop that never closes
    EXPECT_EQ(run.day(1).outcome.opened, c.position);
    for (int k = 2; k <= 3; ++k) {
      SCOPED_TRACE(k);
      const Day& d = run.day(k);
      EXPECT_GT(d.state.change < 0.0f ? -d.state.change : d.state.change, 5.0f);
      EXPECT_EQ(d.outcome.opened, 0);
      EXPECT_EQ(d.outcome.closed, 0);
      EXPECT_EQ(d.state.position, c.position);
      EXPECT_EQ(d.state.entryDay, kFirst + 1);
      EXPECT_EQ(d.state.entryPrice, c.closes[1]);
    }
    EXPECT_EQ(run.rules.FinishRun().position, c.position);
  }
}

TEST(BreakoutRules, NegativeBreakOutEntersEveryFlatDay) {
  // An unchanged close is a direction of 0, which opens a short.
  Replay flat({100.0f, 100.0f}, Params(-1.0f, 50.0f, 0.0f));
  EXPECT_EQ(flat.day(1).state.change, 0.0f);
  EXPECT_EQ(flat.day(1).outcome.opened, -1);
  Replay rise({100.0f, 100.5f}, Params(-1.0f, 50.0f, 0.0f));
  EXPECT_EQ(rise.day(1).outcome.opened, 1);

  // Short at 100; 101 loses 1 and closes it; the day after is flat and enters.
  Replay run({100.0f, 100.0f, 101.0f, 101.0f}, Params(-1.0f, 50.0f, 0.0f));
  EXPECT_EQ(run.day(1).outcome.opened, -1);
  EXPECT_EQ(run.day(2).outcome.closed, -1);
  EXPECT_EQ(run.day(2).outcome.opened, 0);
  EXPECT_EQ(run.day(2).outcome.tradeProfit, -1.0f);
  EXPECT_EQ(run.day(3).outcome.opened, -1);
}

TEST(BreakoutRules, ZeroBreakOutNeedsAChange) {
  Replay run({100.0f, 100.0f, 101.0f}, Params(0.0f, 50.0f, 0.0f));
  EXPECT_EQ(run.day(1).outcome.opened, 0);
  EXPECT_EQ(run.day(2).outcome.opened, 1);
}

TEST(BreakoutRules, PreviousCloseOfZeroIsNoChange) {
  Replay run({100.0f, 0.0f, 50.0f}, Params(5.0f, 50.0f, 0.0f));
  EXPECT_EQ(run.day(1).state.change, -100.0f);
  EXPECT_EQ(run.day(1).outcome.opened, -1);
  // Short at 0: 50 loses 50, the change from 0 counts as 0.
  EXPECT_EQ(run.day(2).state.change, 0.0f);
  EXPECT_EQ(run.day(2).outcome.closed, -1);
  EXPECT_EQ(run.day(2).outcome.tradeProfit, -50.0f);

  // With a negative break-out the change of 0 opens a short, as any 0 does.
  Replay negative({0.0f, 50.0f}, Params(-1.0f, 50.0f, 0.0f));
  EXPECT_EQ(negative.day(1).state.change, 0.0f);
  EXPECT_EQ(negative.day(1).outcome.opened, -1);
  Replay zero({0.0f, 50.0f}, Params(0.0f, 50.0f, 0.0f));
  EXPECT_EQ(zero.day(1).outcome.opened, 0);
}

TEST(BreakoutRules, EntryOnTheLastDayIsWorthNothing) {
  // N = 1: the only stepped day is the last one.
  Replay one({100.0f, 110.0f}, Params(5.0f, 50.0f, 0.0f));
  EXPECT_EQ(one.days.size(), 1u);
  EXPECT_EQ(one.day(1).outcome.opened, 1);
  OpenPosition open = one.rules.FinishRun();
  EXPECT_EQ(open.position, 1);
  EXPECT_EQ(open.openProfit, 0.0f);
  const TradeTally& t = one.rules.tally();
  EXPECT_EQ(t.longCount + t.shortCount, 0);
  EXPECT_EQ(t.totalProfit, 0.0f);

  Replay later({100.0f, 100.0f, 101.0f, 90.0f}, Params(5.0f, 50.0f, 0.0f));
  EXPECT_EQ(later.day(3).outcome.opened, -1);
  EXPECT_EQ(later.rules.FinishRun().position, -1);
  EXPECT_EQ(later.rules.FinishRun().openProfit, 0.0f);
}

TEST(BreakoutRules, OpenPositionIsLeftOutOfTheTally) {
  // A long 110 -> 105 closes with -5; a short at 90 is still open at 85.
  Replay run({100.0f, 110.0f, 105.0f, 90.0f, 85.0f}, Params(5.0f, 50.0f, 0.0f));
  EXPECT_EQ(run.day(2).outcome.closed, 1);
  EXPECT_EQ(run.day(3).outcome.opened, -1);
  EXPECT_EQ(run.day(4).state.position, -1);
  const TradeTally& t = run.rules.tally();
  EXPECT_EQ(t.longCount, 1);
  EXPECT_EQ(t.shortCount, 0);
  EXPECT_EQ(t.longProfit, -5.0f);
  EXPECT_EQ(t.shortProfit, 0.0f);
  EXPECT_EQ(t.totalProfit, -5.0f);
  OpenPosition open = run.rules.FinishRun();
  EXPECT_EQ(open.position, -1);
  EXPECT_EQ(open.openProfit, 5.0f);  // (85 - 90) x -1
  // Finishing leaves the position open.
  EXPECT_EQ(run.rules.state().position, -1);
  EXPECT_EQ(run.rules.tally().shortCount, 0);
}

TEST(BreakoutRules, ShortTradesProfitFromAFall) {
  // Short at 100, best 10 at 90, 95 gives back half: closes with +5. Then a
  // short at 80 that loses 1 the next day: closes with -1.
  Replay run({110.0f, 100.0f, 90.0f, 95.0f, 96.0f, 80.0f, 81.0f},
          Params(5.0f, 40.0f, 0.0f));
  EXPECT_EQ(run.day(1).outcome.opened, -1);
  EXPECT_EQ(run.day(2).state.profit, 10.0f);
  EXPECT_EQ(run.day(2).state.maxProfit, 10.0f);
  EXPECT_EQ(run.day(3).state.profit, 5.0f);
  EXPECT_EQ(run.day(3).state.retrace, -50.0f);
  EXPECT_EQ(run.day(3).outcome.closed, -1);
  EXPECT_EQ(run.day(3).outcome.tradeProfit, 5.0f);
  EXPECT_EQ(run.day(3).outcome.opened, 0);  // +5.56% on the exit day
  EXPECT_EQ(run.day(4).outcome.opened, 0);
  EXPECT_EQ(run.day(5).outcome.opened, -1);
  EXPECT_EQ(run.day(6).state.profit, -1.0f);
  EXPECT_EQ(run.day(6).state.maxProfit, 0.1f);
  EXPECT_EQ(run.day(6).outcome.closed, -1);
  EXPECT_EQ(run.day(6).outcome.tradeProfit, -1.0f);
  const TradeTally& t = run.rules.tally();
  EXPECT_EQ(t.shortCount, 2);
  EXPECT_EQ(t.longCount, 0);
  EXPECT_EQ(t.shortProfit, 4.0f);
  EXPECT_EQ(t.longProfit, 0.0f);
  EXPECT_EQ(t.totalProfit, 4.0f);
}

TEST(BreakoutRules, StopSlowDown) {
  const std::vector<float> flat = {100.0f, 100.0f, 100.0f, 100.0f};
  struct Case {
    float z;
    float stops[3];
  };
  const Case cases[] = {
      {0.0f, {50.0f, 50.0f, 50.0f}},
      {-10.0f, {50.0f, 50.0f, 50.0f}},  // 0 or below leaves the stop at Y
      {10.0f, {45.0f, 40.5f, 36.45f}},
      {100.0f, {0.0f, 0.0f, 0.0f}},
      {150.0f, {-25.0f, 12.5f, -6.25f}},  // above 100 the sign flips each day
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.z);
    Replay run(flat, Params(5.0f, 50.0f, c.z));
    for (int k = 1; k <= 3; ++k) EXPECT_FLOAT_EQ(run.day(k).state.stop, c.stops[k - 1]);
  }
}

TEST(BreakoutRules, StopOfZeroOrBelowClosesOnAnyGiveBack) {
  // Long at 110, best 20 at 130, then 129.99: a retrace just below 0.
  const std::vector<float> closes = {100.0f, 110.0f, 130.0f, 129.99f};
  const BreakoutParams cases[] = {Params(5.0f, 50.0f, 100.0f), Params(5.0f, 0.0f, 0.0f),
                                  Params(5.0f, -50.0f, 0.0f)};
  for (const BreakoutParams& p : cases) {
    SCOPED_TRACE(p.Y);
    Replay run(closes, p);
    EXPECT_LE(run.day(2).state.stop, 0.0f);
    EXPECT_LT(run.day(3).state.retrace, 0.0f);
    EXPECT_EQ(run.day(3).outcome.closed, 1);
  }
  // A new best never closes, whatever the stop.
  Replay best({100.0f, 110.0f, 130.0f, 140.0f}, Params(5.0f, -50.0f, 0.0f));
  EXPECT_EQ(best.day(3).state.retrace, 0.0f);
  EXPECT_EQ(best.day(3).outcome.closed, 0);
}

TEST(BreakoutRules, StartRunForgetsTheEarlierRun) {
  const std::vector<float> closes = {100.0f, 110.0f, 100.0f, 90.0f};
  BreakoutRules rules(closes, kFirst);
  rules.StartRun(Params(5.0f, 50.0f, 10.0f));
  for (std::int32_t d = kFirst + 1; d <= kFirst + 3; ++d) rules.StepDay(d);
  ASSERT_EQ(rules.tally().longCount, 1);
  ASSERT_EQ(rules.state().position, -1);

  rules.StartRun(Params(1.0f, 30.0f, 0.0f));
  EXPECT_EQ(rules.state().position, 0);
  EXPECT_EQ(rules.state().stop, 30.0f);
  EXPECT_EQ(rules.tally().longCount, 0);
  EXPECT_EQ(rules.tally().shortCount, 0);
  EXPECT_EQ(rules.tally().longProfit, 0.0f);
  EXPECT_EQ(rules.tally().totalProfit, 0.0f);
  EXPECT_EQ(rules.params().X, 1.0f);
  EXPECT_EQ(rules.FinishRun().position, 0);
}

}  // namespace
}  // namespace zelvora
