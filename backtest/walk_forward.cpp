// Walk-forward segments: a sweep per training range, the engine on the test.
#include "backtest/walk_forward.h"

#include <algorithm>

#include "backtest/csv_output.h"
#include "backtest/ranking.h"
#include "backtest/simd_lanes.h"
#include "backtest/sweep.h"
#include "formats/stored_dates.h"

namespace zelvora::backtest {

std::size_t WalkForwardSegmentCount(std::int32_t from, std::int32_t to, std::int32_t train,
                                    std::int32_t test) {
  std::size_t count = 0;
  for (std::int32_t start = from; start + train < to; start += test) ++count;
  return count;
}

bool RunWalkForward(const PriceHistory& history, std::int32_t from, std::int32_t to,
                    std::int32_t train, std::int32_t test, const Grid& grid, unsigned threads,
                    const std::atomic<bool>* stop, std::vector<WalkForwardSegment>& segments,
                    const std::function<void(std::uint64_t)>& advance) {
  segments.clear();
  for (std::int32_t start = from; start + train < to; start += test) {
    WalkForwardSegment s;
    s.trainFrom = start;
    s.trainTo = start + train;
    s.testFrom = s.trainTo;
    s.testTo = std::min(s.trainTo + test, to);
    const PreparedDays days = PrepareDays(history.closes, history.first, s.trainFrom, s.trainTo);
    TopK best(1);
    SweepOptions options;
    options.threads = threads;
    options.end = grid.Size();
    options.stop = stop;
    const bool finished = Sweep(days, grid, options, [&](std::span<const ComboResult> rows) {
      for (const ComboResult& r : rows) best.Offer(r);
      if (advance) advance(rows.size());
    });
    if (!finished) return false;
    s.inSample = best.Sorted().front();
    s.outOfSample = RunEngine(history.closes, history.first, s.testFrom, s.testTo, s.inSample.x,
                              s.inSample.y, s.inSample.z);
    segments.push_back(s);
  }
  return true;
}

float OutOfSampleTotal(const std::vector<WalkForwardSegment>& segments) {
  float total = 0.0f;
  for (const WalkForwardSegment& s : segments) total += s.outOfSample.Ranking();
  return total;
}

std::string FormatWalkForward(const PriceHistory& history,
                              const std::vector<WalkForwardSegment>& segments) {
  std::vector<std::vector<std::string>> cells = {
      {"segment", "train", "train dates", "x", "y", "z", "in_trades", "in_total+open", "test",
       "test dates", "out_trades", "out_total", "out_open", "out_total+open"}};
  auto dates = [&](std::int32_t a, std::int32_t b) {
    return formats::IsoDateText(history.Date(a)) + ".." + formats::IsoDateText(history.Date(b));
  };
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const WalkForwardSegment& s = segments[i];
    cells.push_back({std::to_string(i + 1),
                     std::to_string(s.trainFrom) + "-" + std::to_string(s.trainTo),
                     dates(s.trainFrom, s.trainTo), RealText(s.inSample.x), RealText(s.inSample.y),
                     RealText(s.inSample.z), std::to_string(s.inSample.Trades()),
                     RealText(s.inSample.Ranking()),
                     std::to_string(s.testFrom) + "-" + std::to_string(s.testTo),
                     dates(s.testFrom, s.testTo), std::to_string(s.outOfSample.Trades()),
                     RealText(s.outOfSample.ClosedProfit()), RealText(s.outOfSample.openProfit),
                     RealText(s.outOfSample.Ranking())});
  }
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
  out += history.name + ": out-of-sample total " + RealText(OutOfSampleTotal(segments)) + " over " +
         std::to_string(segments.size()) + " segments\n";
  return out;
}

}  // namespace zelvora::backtest
