// Walk-forward: the segments, a sweep per training range, then the replay of
// every test day through the break-out engine.
#include "backtest/walk_forward.h"

#include <algorithm>
#include <limits>

#include "backtest/csv_output.h"
#include "backtest/run_figures.h"
#include "backtest/simd_lanes.h"
#include "backtest/sweep.h"
#include "formats/stored_dates.h"
#include "trading/breakout_rules.h"

namespace zelvora::backtest {
namespace {

// Test segments start at from + train and step by test until they reach to, and the last one is
// clipped at to. The 64-bit start keeps from + train and start + test from wrapping. For example,
// from 0, to 10, train 4 and test 3 give test ranges 4..7 and 7..10. Unanchored, the training
// ranges are 0..4 and 3..7; anchored, they are 0..4 and 0..7. The result is empty when from +
// train is not below to.
std::vector<WalkForwardSegment> Layout(std::int32_t from, std::int32_t to, std::int32_t train,
                                       std::int32_t test, bool anchored) {
  std::vector<WalkForwardSegment> segments;
  for (std::int64_t start = std::int64_t{from} + train; start < to; start += test) {
    WalkForwardSegment s;
    s.testFrom = static_cast<std::int32_t>(start);
    s.testTo = static_cast<std::int32_t>(std::min<std::int64_t>(start + test, to));
    s.trainTo = s.testFrom;
    s.trainFrom = anchored ? from : s.testFrom - train;
    segments.push_back(s);
  }
  return segments;
}

// The best combination of the grid over the segment's training range.
bool Choose(const PriceHistory& history, const Grid& grid, const WalkForwardSettings& settings,
            WalkForwardSegment& s, const std::function<void(std::uint64_t)>& advance) {
  // Only closes from trainFrom through trainTo are prepared, so the sweep never sees a day of this
  // segment's test range.
  const PreparedDays days = PrepareDays(history.closes, history.first, s.trainFrom, s.trainTo);
  // A top-k of one keeps just the best row under the settings' ranking rule.
  TopK best(1, settings.ranking);
  SweepOptions options;
  options.threads = settings.threads;
  options.end = grid.Size();
  options.stop = settings.stop;
  options.costs = {settings.cost, settings.percent};
  options.keepBest = 1;
  options.ranking = settings.ranking;
  // The segment shows the chosen row's trades and total+open alone: ranking
  // by the summary's figures needs no other.
  options.allFigures = settings.ranking.NeedsEveryFigure();
  // Each finished block of rows is offered to best, and advance hears the block's combination
  // count. A stopped sweep returns false before chosen is set, and the caller gives up the whole
  // run.
  const bool finished = Sweep(days, grid, options,
                              [&](std::span<const ComboResult> rows, std::uint64_t combinations) {
    for (const ComboResult& r : rows) best.Offer(r);
    if (advance) advance(combinations);
  });
  if (!finished) return false;
  // Chosen stays false when best kept no row at all.
  s.chosen = !best.empty();
  if (s.chosen) s.inSample = best.Sorted().front();
  return true;
}

// Every field of before is kept and only X, Y and Z are overwritten. For an unchosen segment Y and
// Z stay as they were.
BreakoutParams ParamsOf(const WalkForwardSegment& s, const BreakoutParams& before) {
  BreakoutParams p = before;
  if (s.chosen) {
    p.X = s.inSample.x;
    p.Y = s.inSample.y;
    p.Z = s.inSample.z;
  } else {
    p.X = std::numeric_limits<float>::infinity();  // no change passes it: no entry
  }
  return p;
}

// Only X, Y and Z are compared, the fields ParamsOf changes. Two unchosen segments both carry an
// infinite X, which compares equal, so moving from one to the next calls no ChangeParams.
bool SameParams(const BreakoutParams& a, const BreakoutParams& b) {
  return a.X == b.X && a.Y == b.Y && a.Z == b.Z;
}

// Steps every test day once, in order, with one engine and one tally of its
// figures, those the sweep makes of a plain run.
void Replay(const PriceHistory& history, std::int32_t to, const WalkForwardSettings& settings,
            WalkForwardRun& run) {
  // The span covers records history.first through to, so the engine holds no close after the last
  // test day. For example, first 2 and to 302 give 301 closes.
  const std::span<const float> closes(history.closes.data(),
                                      static_cast<std::size_t>(to - history.first + 1));
  const TradeCosts costs{settings.cost, settings.percent};
  BreakoutRules rules(closes, history.first);
  RunFigures figures(costs);
  // The run starts with the first segment's percentages laid over default parameters. If that
  // segment is unchosen, X starts infinite.
  BreakoutParams params = ParamsOf(run.segments.front(), BreakoutParams{});
  rules.StartRun(params);
  // These are refreshed on each day a position opens. Each closed trade and the final replay row
  // take them as they stand.
  float x = params.X, y = params.Y, z = params.Z;  // the open position's percentages
  float closedTotal = 0.0f;  // in closing order, as the drawdown's total
  for (WalkForwardSegment& s : run.segments) {
    // Each testFrom equals the previous segment's testTo, so stepping from testFrom + 1 through
    // testTo covers every test day once, with no gap and no overlap.
    for (std::int32_t day = s.testFrom + 1; day <= s.testTo; ++day) {
      // Only a flat engine takes the segment's percentages.
      const BreakoutParams wanted = ParamsOf(s, params);
      // The check runs before StepDay. A position closed today therefore trades under the new
      // percentages only from the next day on.
      if (rules.state().position == 0 && !SameParams(wanted, params)) {
        params = wanted;
        rules.ChangeParams(params);
      }
      const DayOutcome outcome = rules.StepDay(day);
      const TradeState& state = rules.state();
      // The figures see the state after the step together with that day's close.
      figures.AfterDay(state, outcome, history.Close(day));
      if (outcome.opened != 0) {
        x = params.X;
        y = params.Y;
        z = params.Z;
      }
      if (outcome.closed != 0) {
        ReplayTrade t;
        t.trade.direction = outcome.closed;
        t.trade.entryRecord = state.entryDay;
        t.trade.entryClose = state.entryPrice;
        t.trade.exitRecord = day;
        t.trade.exitClose = history.Close(day);
        // TradeFigure turns the engine's raw profit into the reported figure, using the entry
        // close and the settings' cost and percent mode.
        t.trade.profit = TradeFigure(outcome.tradeProfit, state.entryPrice, costs);
        t.x = x;
        t.y = y;
        t.z = z;
        run.trades.push_back(t);
        closedTotal += t.trade.profit;
        s.closedTrades += 1;
        s.closedProfit += t.trade.profit;
      }
    }
    // After the segment's last day, a still-open position is valued at the close of testTo. For
    // example, a long entered at 100 with testTo closing at 103 gives OpenFigure(3, 100, costs).
    // Equity is closedTotal so far plus that value.
    const TradeState& state = rules.state();
    s.openPosition = state.position;
    s.openProfit = state.position == 0
                       ? 0.0f
                       : OpenFigure((history.Close(s.testTo) - state.entryPrice) *
                                        static_cast<float>(state.position),
                                    state.entryPrice, costs);
    s.equity = closedTotal + s.openProfit;
  }
  // The replay row takes the percentages of the last opened position. Finish fills the rest from
  // the final state and the engine's FinishRun result.
  ComboResult& r = run.replay;
  r.x = x;
  r.y = y;
  r.z = z;
  figures.Finish(rules.state(), rules.FinishRun(), r);
  // A position open after the last test day is listed as an open trade that ends at that day, with
  // the replay's openProfit as its profit.
  if (r.openPosition != 0) {
    const WalkForwardSegment& last = run.segments.back();
    ReplayTrade t;
    t.trade.direction = r.openPosition;
    t.trade.open = true;
    t.trade.entryRecord = rules.state().entryDay;
    t.trade.entryClose = rules.state().entryPrice;
    t.trade.exitRecord = last.testTo;
    t.trade.exitClose = history.Close(last.testTo);
    t.trade.profit = r.openProfit;
    t.x = x;
    t.y = y;
    t.z = z;
    run.trades.push_back(t);
  }
}

// Each column is right-aligned to its widest cell, with two spaces between columns. For example,
// under the 7-character "segment" heading, "1" is padded with six spaces. Cells must hold at least
// the header row, since the widths come from its size.
std::string Align(const std::vector<std::vector<std::string>>& cells) {
  std::vector<std::size_t> width(cells.front().size(), 0);
  for (const auto& line : cells) {
    for (std::size_t c = 0; c < line.size(); ++c) width[c] = std::max(width[c], line[c].size());
  }
  std::string out;
  for (const auto& line : cells) {
    for (std::size_t c = 0; c < line.size(); ++c) {
      if (c > 0) out += "  ";
      out += std::string(width[c] - line[c].size(), ' ') + line[c];
    }
    out += '\n';
  }
  return out;
}

}  // namespace

// Anchoring changes only trainFrom, never how many segments there are, so the unanchored layout
// gives the count.
std::size_t WalkForwardSegmentCount(std::int32_t from, std::int32_t to, std::int32_t train,
                                    std::int32_t test) {
  return Layout(from, to, train, test, false).size();
}

// In the layout example above, the unanchored sum is 4 + 4 = 8 days and the anchored sum is 4 + 7
// = 11.
std::uint64_t WalkForwardTrainingDays(std::int32_t from, std::int32_t to, std::int32_t train,
                                      std::int32_t test, bool anchored) {
  std::uint64_t days = 0;
  for (const WalkForwardSegment& s : Layout(from, to, train, test, anchored)) {
    days += static_cast<std::uint64_t>(s.trainTo - s.trainFrom);
  }
  return days;
}

bool RunWalkForward(const PriceHistory& history, std::int32_t from, std::int32_t to,
                    const Grid& grid, const WalkForwardSettings& settings, WalkForwardRun& run,
                    const std::function<void(std::uint64_t)>& advance) {
  // Run is reset first. If a later Choose is stopped, the run is left with segments but no trades
  // and no replay figures.
  run = WalkForwardRun{};
  run.segments = Layout(from, to, settings.train, settings.test, settings.anchored);
  for (WalkForwardSegment& s : run.segments) {
    if (!Choose(history, grid, settings, s, advance)) return false;
  }
  // Replay reads front() and back() of the segments, so it is skipped when there are none.
  if (!run.segments.empty()) Replay(history, to, settings, run);
  return true;
}

std::string FormatWalkForward(const PriceHistory& history, const WalkForwardRun& run) {
  std::vector<std::vector<std::string>> cells = {
      {"segment", "train", "train dates", "x", "y", "z", "in_trades", "in_total+open", "test",
       "test dates", "out_trades", "out_closed", "out_open", "out_equity"}};
  auto dates = [&](std::int32_t a, std::int32_t b) {
    return formats::IsoDateText(history.Date(a)) + ".." + formats::IsoDateText(history.Date(b));
  };
  for (std::size_t i = 0; i < run.segments.size(); ++i) {
    const WalkForwardSegment& s = run.segments[i];
    // For an unchosen segment, the five in-sample columns show "-" in place of the default
    // inSample values.
    const auto chosen = [&](const std::string& text) { return s.chosen ? text : std::string("-"); };
    cells.push_back({std::to_string(i + 1),
                     std::to_string(s.trainFrom) + "-" + std::to_string(s.trainTo),
                     dates(s.trainFrom, s.trainTo), chosen(RealText(s.inSample.x)),
                     chosen(RealText(s.inSample.y)), chosen(RealText(s.inSample.z)),
                     chosen(std::to_string(s.inSample.Trades())), chosen(RealText(s.inSample.Ranking())),
                     std::to_string(s.testFrom) + "-" + std::to_string(s.testTo),
                     dates(s.testFrom, s.testTo), std::to_string(s.closedTrades),
                     RealText(s.closedProfit), RealText(s.openProfit), RealText(s.equity)});
  }
  std::string out = Align(cells);
  const std::size_t k = run.segments.size();
  // The footer reports the Ranking() figure of the replay row together with the segment count.
  out += history.name + ": out-of-sample total " + RealText(run.replay.Ranking()) + " over " +
         std::to_string(k) + " segments\n";
  return out;
}

// Unlike the table, the CSV also carries the open position. An unchosen segment writes five empty
// fields so later columns stay under their kSegmentsHeader headings.
void AppendSegmentRows(std::string& out, const PriceHistory& history, const WalkForwardRun& run) {
  for (std::size_t i = 0; i < run.segments.size(); ++i) {
    const WalkForwardSegment& s = run.segments[i];
    out += history.name + "," + std::to_string(i + 1) + "," + std::to_string(s.trainFrom) + "," +
           std::to_string(s.trainTo) + "," + std::to_string(s.testFrom) + "," +
           std::to_string(s.testTo) + ",";
    if (s.chosen) {
      out += RealText(s.inSample.x) + "," + RealText(s.inSample.y) + "," + RealText(s.inSample.z) +
             "," + std::to_string(s.inSample.Trades()) + "," + RealText(s.inSample.Ranking()) + ",";
    } else {
      out += ",,,,,";
    }
    out += std::to_string(s.closedTrades) + "," + RealText(s.closedProfit) + "," +
           std::to_string(s.openPosition) + "," + RealText(s.openProfit) + "," +
           RealText(s.equity) + "\n";
  }
}

}  // namespace zelvora::backtest
