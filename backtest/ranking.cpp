// Ranking and the running top K.
#include "backtest/ranking.h"

#include <algorithm>
#include <cmath>

namespace zelvora::backtest {

bool RanksBefore(const ComboResult& a, const ComboResult& b) {
  const float fa = a.Ranking(), fb = b.Ranking();
  const bool nanA = std::isnan(fa), nanB = std::isnan(fb);
  if (nanA != nanB) return nanB;
  if (!nanA && fa != fb) return fa > fb;
  if (a.Trades() != b.Trades()) return a.Trades() < b.Trades();
  if (a.x != b.x) return a.x < b.x;
  if (a.y != b.y) return a.y < b.y;
  if (a.z != b.z) return a.z < b.z;
  return a.index < b.index;
}

void TopK::Offer(const ComboResult& result) {
  if (k_ == 0) return;
  if (heap_.size() < k_) {
    heap_.push_back(result);
    std::push_heap(heap_.begin(), heap_.end(), RanksBefore);
  } else if (RanksBefore(result, heap_.front())) {
    std::pop_heap(heap_.begin(), heap_.end(), RanksBefore);
    heap_.back() = result;
    std::push_heap(heap_.begin(), heap_.end(), RanksBefore);
  }
}

std::vector<ComboResult> TopK::Sorted() const {
  std::vector<ComboResult> sorted = heap_;
  std::sort(sorted.begin(), sorted.end(), RanksBefore);
  return sorted;
}

}  // namespace zelvora::backtest
