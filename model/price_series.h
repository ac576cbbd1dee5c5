// `PriceSeries`: the prices of the loaded window, one `DaySeries` per field,
// indexed by record number. Made anew, all 0, at each load; the open stays 0
// unless the data set's records carry one.
#pragma once

#include <cstdint>

#include "model/day_series.h"

namespace zelvora {

struct PriceSeries {
  DaySeries date, open, high, low, close;

  // Days first..last, every value 0.
  void Reset(std::int32_t first, std::int32_t last) {
    for (DaySeries* field : {&date, &open, &high, &low, &close}) *field = DaySeries(first, last);
  }
  std::int32_t first() const { return close.first(); }
  std::int32_t last() const { return close.last(); }
};

}  // namespace zelvora
