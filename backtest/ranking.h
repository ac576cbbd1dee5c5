// The order of combinations: the higher ranking figure (closed profit plus the
// open position's value) first; ties go to fewer trades, then to smaller x,
// then y, then z. A figure that is not a number ranks last. TopK keeps the K
// best as the sweep goes, in bounded memory. Used by the sweep's consumers,
// the walk-forward and the heat map.
#pragma once

#include <cstddef>
#include <vector>

#include "backtest/combo_result.h"

namespace zelvora::backtest {

// True when `a` ranks strictly before `b`.
bool RanksBefore(const ComboResult& a, const ComboResult& b);

class TopK {
 public:
  explicit TopK(std::size_t k) : k_(k) {}
  void Offer(const ComboResult& result);
  // Best first.
  std::vector<ComboResult> Sorted() const;
  bool empty() const { return heap_.empty(); }

 private:
  std::size_t k_;
  std::vector<ComboResult> heap_;  // the worst kept result on top
};

}  // namespace zelvora::backtest
