// Everything the screens share for the whole run: the console, the files, the
// application state and the loaded window of prices.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/files.h"

namespace zelvora {

// The values shared by all screens.
struct AppState {
  std::string dataPath;         // a plain prefix, ends with its separator
  std::string dataSetName;      // as listed in the directory file
  float fieldsPerRecord = 0;    // 7 means the records carry an open
  float lastRecord = 0;         // last record number of the window
  std::int16_t windowLength = 0;  // N = end - start, 1 to 300
  std::int16_t barSpacing = 0;  // pixels between bars, set by the chart
  float highestHigh = 0;
  float lowestLow = 0;
  float leaveFlag = 0;          // 0 clear, -1 set
};

constexpr float kFlagSet = -1.0f;
constexpr float kFlagClear = 0.0f;

// The loaded window, indexed by record number from first to last.
class PriceSeries {
 public:
  // Makes records first..last, every element 0.
  void Reset(std::int32_t first, std::int32_t last);

  std::int32_t first() const { return first_; }
  std::int32_t last() const { return first_ + static_cast<std::int32_t>(date_.size()) - 1; }
  bool Holds(std::int32_t r) const { return r >= first_ && r <= last(); }

  float& date(std::int32_t r) { return date_[Index(r)]; }
  float& open(std::int32_t r) { return open_[Index(r)]; }
  float& high(std::int32_t r) { return high_[Index(r)]; }
  float& low(std::int32_t r) { return low_[Index(r)]; }
  float& close(std::int32_t r) { return close_[Index(r)]; }
  float& closeY(std::int32_t r) { return closeY_[Index(r)]; }
  float& barX(std::int32_t r) { return barX_[Index(r)]; }

  // The closes of records first..last, for code that needs only them.
  const std::vector<float>& closes() const { return close_; }

 private:
  std::size_t Index(std::int32_t r) const;

  std::int32_t first_ = 0;
  std::vector<float> date_, open_, high_, low_;
  // The close table: close, close y and bar x of each record.
  std::vector<float> close_, closeY_, barX_;
};

struct Program {
  Console& console;
  Files& files;
  AppState state;
  PriceSeries series;
};

}  // namespace zelvora
