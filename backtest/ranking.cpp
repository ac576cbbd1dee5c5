// Ranking and the running top K.
#include "backtest/ranking.h"

#include <algorithm>
#include <cmath>

#include "backtest/trade_figures.h"

namespace zelvora::backtest {
namespace {

// The figure a rule ranks by, signed so that higher is better.
float Figure(const ComboResult& r, RankBy by) {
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
int Compare(float fa, float fb) {
  const bool nanA = std::isnan(fa), nanB = std::isnan(fb);
  if (nanA != nanB) return nanA ? 1 : -1;
  if (nanA || fa == fb) return 0;
  return fa > fb ? -1 : 1;
}

}  // namespace

bool ParseRankBy(std::string_view name, RankBy& by) {
  for (RankBy b : {RankBy::kTotal, RankBy::kClosed, RankBy::kDrawdown, RankBy::kProfitFactor}) {
    if (name == RankByName(b)) {
      by = b;
      return true;
    }
  }
  return false;
}

const char* RankByName(RankBy by) {
  switch (by) {
    case RankBy::kTotal:
      return "total";
    case RankBy::kClosed:
      return "closed";
    case RankBy::kDrawdown:
      return "drawdown";
    case RankBy::kProfitFactor:
      return "profit-factor";
  }
  return "total";
}

bool RankingRule::Before(const ComboResult& a, const ComboResult& b) const {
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

bool RanksBefore(const ComboResult& a, const ComboResult& b) { return RankingRule{}.Before(a, b); }

void TopK::Offer(const ComboResult& result) {
  if (k_ == 0 || !rule_.Admits(result)) return;
  if (heap_.size() < k_) {
    heap_.push_back(result);
    std::push_heap(heap_.begin(), heap_.end(), rule_);
  } else if (rule_.Before(result, heap_.front())) {
    std::pop_heap(heap_.begin(), heap_.end(), rule_);
    heap_.back() = result;
    std::push_heap(heap_.begin(), heap_.end(), rule_);
  }
}

std::vector<ComboResult> TopK::Sorted() const {
  std::vector<ComboResult> sorted = heap_;
  std::sort(sorted.begin(), sorted.end(), rule_);
  return sorted;
}

}  // namespace zelvora::backtest
