// The trades of one combination over one range, as the P command makes them
// (an entry on its B or S message, an exit on the opposite message), and the
// position still open at the end, valued at the last close. Written as CSV
// with --trades. Called by the command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "backtest/combo_result.h"
#include "backtest/data_range.h"

namespace zelvora::backtest {

struct Trade {
  std::int16_t direction = 0;  // 1 long, -1 short
  bool open = false;           // still open at the end: valued, not closed
  std::int32_t entryRecord = 0, exitRecord = 0;  // exit: the last record when open
  float entryClose = 0.0f, exitClose = 0.0f;
  float profit = 0.0f;  // the trade's profit, or the open position's value
};

// Each profit as the run's figures count it: after `costs`.
std::vector<Trade> ListTrades(const PriceHistory& history, std::int32_t from, std::int32_t to,
                              float x, float y, float z, const TradeCosts& costs = {});

inline constexpr char kTradesHeader[] =
    "dataset,x,y,z,direction,status,entry_record,entry_date,entry_close,exit_record,exit_date,"
    "exit_close,profit";

// Appends the rows of `trades`, each with its line end.
void AppendTradeRows(std::string& out, const PriceHistory& history, float x, float y, float z,
                     const std::vector<Trade>& trades);

}  // namespace zelvora::backtest
