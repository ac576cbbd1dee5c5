// The order of combinations. By default the higher ranking figure (closed
// profit plus the open position's value) first; --rank-by picks another
// figure. Ties go to fewer trades, then to smaller x, then y, then z. A figure
// that is not a number ranks last. Combinations with fewer closed trades than
// --min-trades take no place at all. TopK keeps the K best as the sweep goes,
// in bounded memory. Used by the sweep's consumers, the walk-forward, the
// heat map and the merging of shards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "backtest/combo_result.h"

namespace zelvora::backtest {

enum class RankBy {
  kTotal,         // total+open, higher first
  kClosed,        // closed profit, higher first
  kDrawdown,      // equity drawdown, smaller first
  kProfitFactor,  // profit factor, higher first
};

// "total", "closed", "drawdown" or "profit-factor"; false for any other.
bool ParseRankBy(std::string_view name, RankBy& by);
const char* RankByName(RankBy by);

struct RankingRule {
  RankBy by = RankBy::kTotal;
  std::uint32_t minTrades = 0;

  // Whether `r` takes part in the ranking at all.
  bool Admits(const ComboResult& r) const { return static_cast<std::uint32_t>(r.Trades()) >= minTrades; }
  // Whether ranking needs more figures than the summary's (the totals and
  // the trade counts), which a sweep can make alone.
  bool NeedsEveryFigure() const { return !(by == RankBy::kTotal || by == RankBy::kClosed); }
  // True when `a` ranks strictly before `b`.
  bool Before(const ComboResult& a, const ComboResult& b) const;
  bool operator()(const ComboResult& a, const ComboResult& b) const { return Before(a, b); }
};

// True when `a` ranks strictly before `b` by total+open.
bool RanksBefore(const ComboResult& a, const ComboResult& b);

class TopK {
 public:
  explicit TopK(std::size_t k, RankingRule rule = {}) : k_(k), rule_(rule) {}
  // Results the rule does not admit are passed over.
  void Offer(const ComboResult& result);
  // Best first.
  std::vector<ComboResult> Sorted() const;
  // Lets `update` change the kept results in place, in no particular order.
  // It may fill in figures but must leave every figure the rule ranks by as
  // it was, so that the order kept stays right.
  template <class Update>
  void UpdateKept(Update update) {
    update(std::span<ComboResult>(heap_));
  }
  bool empty() const { return heap_.empty(); }

 private:
  std::size_t k_;
  RankingRule rule_;
  std::vector<ComboResult> heap_;  // the worst kept result on top
};

}  // namespace zelvora::backtest
