// Walk-forward: one continuous out-of-sample replay of the break-out rules.
// The records after the first TRAIN days are cut into test segments of TEST
// days (the last may be shorter). For each segment the best combination of
// the grid is chosen on a training range that ends where the segment begins
// (its TRAIN days before, or every day from the first record when anchored),
// so training never sees a day it is tested on. The replay then steps every
// test day in order with one position, one stop and one tally: a position
// keeps the percentages it was opened with until it closes, the stop carries
// across segment boundaries, and a flat day takes the percentages of its
// segment. With one combination in the grid, the replay is a plain run over
// the records from the first test segment to the end. Called by the command
// line.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "backtest/combo_result.h"
#include "backtest/data_range.h"
#include "backtest/parameter_grid.h"
#include "backtest/ranking.h"
#include "backtest/trade_list.h"

namespace zelvora::backtest {

struct WalkForwardSettings {
  std::int32_t train = 0, test = 0;  // days
  bool anchored = false;             // training from the first record each time
  RankingRule ranking;               // how a segment's combination is chosen
  float cost = 0.0f;                 // price points off every closed trade
  bool percent = false;              // trades as percentages of their entry close
  unsigned threads = 1;
  const std::atomic<bool>* stop = nullptr;  // set to stop early
};

struct WalkForwardSegment {
  std::int32_t trainFrom = 0, trainTo = 0;  // records; days trainFrom + 1..trainTo trained on
  std::int32_t testFrom = 0, testTo = 0;    // testFrom = trainTo; days testFrom + 1..testTo replayed
  bool chosen = false;  // false when no combination met --min-trades: no entry in this segment
  ComboResult inSample;  // the chosen combination on the training range
  // The replay over the segment's days.
  std::int32_t closedTrades = 0;  // trades closed in the segment
  float closedProfit = 0.0f;      // their profits, in closing order
  std::int16_t openPosition = 0;  // the position open at the segment's last close
  float openProfit = 0.0f;        // its value there
  float equity = 0.0f;            // the replay's total + open at the segment's last close
};

// A trade of the replay, with the percentages it was opened with.
struct ReplayTrade {
  Trade trade;
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct WalkForwardRun {
  std::vector<WalkForwardSegment> segments;
  ComboResult replay;  // the replay's figures; total + open is the out-of-sample total
  std::vector<ReplayTrade> trades;
};

// The number of segments of records from..to.
std::size_t WalkForwardSegmentCount(std::int32_t from, std::int32_t to, std::int32_t train,
                                    std::int32_t test);
// The training days of all segments together.
std::uint64_t WalkForwardTrainingDays(std::int32_t from, std::int32_t to, std::int32_t train,
                                      std::int32_t test, bool anchored);

// False when stopped early. `advance`, if given, hears of every finished block
// of combinations.
bool RunWalkForward(const PriceHistory& history, std::int32_t from, std::int32_t to,
                    const Grid& grid, const WalkForwardSettings& settings, WalkForwardRun& run,
                    const std::function<void(std::uint64_t)>& advance = {});

// The segments as an aligned table, then the line
// "NAME: out-of-sample total V over K segments".
std::string FormatWalkForward(const PriceHistory& history, const WalkForwardRun& run);

inline constexpr char kSegmentsHeader[] =
    "dataset,segment,train_from,train_to,test_from,test_to,x,y,z,in_trades,in_total_open,"
    "out_trades,out_closed,out_open_position,out_open,out_equity";

// Appends a CSV row for each segment.
void AppendSegmentRows(std::string& out, const PriceHistory& history, const WalkForwardRun& run);

}  // namespace zelvora::backtest
