// The trade list: the break-out engine stepped day by day, each entry and exit
// taken from the day's outcome, exactly as the P command reports them.
#include "backtest/trade_list.h"

#include "backtest/csv_output.h"
#include "backtest/run_figures.h"
#include "formats/stored_dates.h"
#include "trading/breakout_rules.h"

namespace zelvora::backtest {

namespace {

// The trade that ends (or, when `open`, is valued) at `day`, entered where the
// engine's state says.
Trade TradeUntil(const BreakoutRules& rules, const PriceHistory& history, std::int32_t day,
                 std::int16_t direction, float profit, bool open) {
  // The entry day and price come from the engine's state at the moment of the call, so it is
  // called right after the step or finish that ended or valued the trade.
  Trade t;
  t.direction = direction;
  t.open = open;
  t.entryRecord = rules.state().entryDay;
  t.entryClose = rules.state().entryPrice;
  t.exitRecord = day;
  t.exitClose = history.Close(day);
  t.profit = profit;
  return t;
}

}  // namespace

std::vector<Trade> ListTrades(const PriceHistory& history, std::int32_t from, std::int32_t to,
                              float x, float y, float z, const TradeCosts& costs) {
  // The span runs from the first stored record through `to` (to - first + 1 closes; e.g. first 1,
  // to 250 gives 250), so the engine never sees a record past the range.
  const std::span<const float> closes(history.closes.data(),
                                      static_cast<std::size_t>(to - history.first + 1));
  BreakoutRules rules(closes, history.first);
  BreakoutParams params;
  params.X = x;
  params.Y = y;
  params.Z = z;
  rules.StartRun(params);
  std::vector<Trade> trades;
  // Day `from` gives only the starting close; stepping begins at from + 1, as the stepped days do
  // in PreparedDays.
  for (std::int32_t day = from + 1; day <= to; ++day) {
    const DayOutcome outcome = rules.StepDay(day);
    // A nonzero closed value is the direction of the trade that ended today. Its raw profit is
    // costed through TradeFigure against the entry price.
    if (outcome.closed != 0) {
      const float profit = TradeFigure(outcome.tradeProfit, rules.state().entryPrice, costs);
      trades.push_back(TradeUntil(rules, history, day, outcome.closed, profit, false));
    }
  }
  // After the last step, a position still held is valued at the close of `to` through OpenFigure
  // and listed with open set.
  const OpenPosition open = rules.FinishRun();
  if (open.position != 0) {
    const float profit = OpenFigure(open.openProfit, rules.state().entryPrice, costs);
    trades.push_back(TradeUntil(rules, history, to, open.position, profit, true));
  }
  return trades;
}

void AppendTradeRows(std::string& out, const PriceHistory& history, float x, float y, float z,
                     const std::vector<Trade>& trades) {
  for (const Trade& t : trades) {
    // Fields follow kTradesHeader's order. Any direction other than 1 is written as short.
    out += history.name + "," + RealText(x) + "," + RealText(y) + "," + RealText(z) + ",";
    out += t.direction == 1 ? "long," : "short,";
    out += t.open ? "open," : "closed,";
    out += std::to_string(t.entryRecord) + "," + formats::IsoDateText(history.Date(t.entryRecord)) +
           "," + RealText(t.entryClose) + ",";
    out += std::to_string(t.exitRecord) + "," + formats::IsoDateText(history.Date(t.exitRecord)) +
           "," + RealText(t.exitClose) + "," + RealText(t.profit) + "\n";
  }
}

}  // namespace zelvora::backtest
