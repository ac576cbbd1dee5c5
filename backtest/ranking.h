// The order of combinations. By default the higher ranking figure (closed
// profit plus the open position's value) first; --rank-by picks another
// figure. Ties go to fewer trades, then to smaller x, then y, then z. A figure
// that is not a number ranks last. Combinations with fewer closed trades than
// --min-trades take no place at all. TopK keeps the K best as the sweep goes,
// in bounded memory. Used by the sweep's consumers, the walk-forward, the
// heat map and the merging of shards.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "backtest/combo_result.h"
#include "backtest/trade_figures.h"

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

namespace ranking_detail {

// The figure a rule ranks by, signed so that higher is better.
inline float Figure(const ComboResult& r, RankBy by) {
  switch (by) {
    case RankBy::kTotal:
      return r.Ranking();
    case RankBy::kClosed:
      return r.ClosedProfit();
    case RankBy::kDrawdown:
      return -r.equityDrawdown;
    case RankBy::kProfitFactor:
      return ProfitFactor(r);
  }
  return r.Ranking();
}

// -1 when `fa` is better, 1 when `fb` is, 0 when they tie; not a number last.
inline int Compare(float fa, float fb) {
  const bool nanA = std::isnan(fa), nanB = std::isnan(fb);
  if (nanA != nanB) return nanA ? 1 : -1;
  if (nanA || fa == fb) return 0;
  return fa > fb ? -1 : 1;
}

}  // namespace ranking_detail

// Inline: a sweep asks it of every row it keeps or passes over.
inline bool RankingRule::Before(const ComboResult& a, const ComboResult& b) const {
  using ranking_detail::Compare;
  using ranking_detail::Figure;
  if (const int c = Compare(Figure(a, by), Figure(b, by)); c != 0) return c < 0;
  // Another figure than total+open: equal figures go to the higher total+open.
  if (by != RankBy::kTotal) {
    if (const int c = Compare(a.Ranking(), b.Ranking()); c != 0) return c < 0;
  }
  if (a.Trades() != b.Trades()) return a.Trades() < b.Trades();
  if (a.x != b.x) return a.x < b.x;
  if (a.y != b.y) return a.y < b.y;
  if (a.z != b.z) return a.z < b.z;
  return a.index < b.index;
}

class TopK {
 public:
  explicit TopK(std::size_t k, RankingRule rule = {}) : k_(k), rule_(rule) {}
  // Results the rule does not admit are passed over. Inline, with a first
  // test of the ranking figure alone: a sweep offers every row, and most
  // rank below the worst one kept.
  void Offer(const ComboResult& result) {
    if (heap_.size() == k_ && k_ != 0 &&
        ranking_detail::Compare(ranking_detail::Figure(result, rule_.by), worstFigure_) > 0) {
      return;
    }
    OfferInTurn(result);
  }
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
  void OfferInTurn(const ComboResult& result);

  std::size_t k_;
  RankingRule rule_;
  std::vector<ComboResult> heap_;  // the worst kept result on top
  float worstFigure_ = 0.0f;       // its ranking figure, once k are kept
};

}  // namespace zelvora::backtest
