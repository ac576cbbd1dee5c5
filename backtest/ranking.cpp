// Ranking and the running top K.
#include "backtest/ranking.h"

#include <algorithm>

namespace zelvora::backtest {

// Matches the name against each RankBy's own name in turn; on no match `by` is left as it was.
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

bool RanksBefore(const ComboResult& a, const ComboResult& b) { return RankingRule{}.Before(a, b); }

// Using rule_ as the heap's comparator puts the result that ranks last on top; a better newcomer
// replaces it by pop, overwrite and push.
void TopK::OfferInTurn(const ComboResult& result) {
  if (k_ == 0 || !rule_.Admits(result)) return;
  if (heap_.size() < k_) {
    heap_.push_back(result);
    std::push_heap(heap_.begin(), heap_.end(), rule_);
  } else if (rule_.Before(result, heap_.front())) {
    std::pop_heap(heap_.begin(), heap_.end(), rule_);
    heap_.back() = result;
    std::push_heap(heap_.begin(), heap_.end(), rule_);
  } else {
    return;
  }
  // Refreshed only once k are kept, so Offer's quick figure test never rejects anything while the
  // heap still has room.
  if (heap_.size() == k_) worstFigure_ = ranking_detail::Figure(heap_.front(), rule_.by);
}

std::vector<ComboResult> TopK::Sorted() const {
  std::vector<ComboResult> sorted = heap_;
  // Sorting by the rule puts the best first.
  std::sort(sorted.begin(), sorted.end(), rule_);
  return sorted;
}

}  // namespace zelvora::backtest
