// One real per day of the loaded window, indexed by the record number itself
// from the first day to the last: the prices of the window, what the chart
// computes for each bar, and every study's own per-day arrays.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelvora {

class DaySeries {
 public:
  DaySeries() = default;
  // Days first..last, every value 0; no days when last < first.
  DaySeries(std::int32_t first, std::int32_t last)
      : first_(first), values_(last >= first ? static_cast<std::size_t>(last - first) + 1 : 0, 0.0f) {}

  std::int32_t first() const { return first_; }
  std::int32_t last() const { return first_ + static_cast<std::int32_t>(values_.size()) - 1; }
  bool Holds(std::int32_t day) const { return day >= first_ && day <= last(); }

  // A day outside the window is a fault of the caller: it throws, and the
  // executable reports it.
  float& operator[](std::int32_t day) { return values_[Index(day)]; }
  float operator[](std::int32_t day) const { return values_[Index(day)]; }

  // The values of days first..last, in order.
  std::span<const float> values() const { return values_; }

 private:
  std::size_t Index(std::int32_t day) const {
    if (!Holds(day)) throw std::out_of_range("day " + std::to_string(day) + " is outside the loaded window");
    return static_cast<std::size_t>(day - first_);
  }

  std::int32_t first_ = 0;
  std::vector<float> values_;
};

}  // namespace zelvora
