// The loaded window of prices, indexed by record number.
#include "model/program.h"

#include <stdexcept>

namespace zelvora {

// Sets the window to records first..last with each of the seven columns all 0; when last < first
// every column comes out empty.
void PriceSeries::Reset(std::int32_t first, std::int32_t last) {
  first_ = first;
  const std::size_t count = last >= first ? static_cast<std::size_t>(last - first + 1) : 0;
  for (auto* column : {&date_, &open_, &high_, &low_, &close_, &closeY_, &barX_}) {
    column->assign(count, 0.0f);
  }
}

// Record r sits at position r - first_, so with first_ 100 record 103 is position 3; a record
// outside the window throws.
std::size_t PriceSeries::Index(std::int32_t r) const {
  if (!Holds(r)) throw std::out_of_range("record " + std::to_string(r) + " is outside the loaded window");
  return static_cast<std::size_t>(r - first_);
}

}  // namespace zelvora
