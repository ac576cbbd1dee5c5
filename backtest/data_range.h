// The prices a sweep runs over: a data set read through the data-set formats
// (closes and dates with their centuries), and the range of records asked for
// by record numbers (as the Start and End prompts take them) or by dates.
// Called by the command line.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/assert.h"
#include "platform/status.h"

namespace zelvora::backtest {

struct PriceHistory {
  std::string name;
  std::int32_t first = 2;         // record number of closes[0]
  std::vector<float> closes;      // records first, first + 1, ...
  std::vector<float> storedDates;  // YYMMDD as stored
  std::vector<std::int32_t> dates;  // YYYYMMDD with the century

  std::int32_t last() const { return first + static_cast<std::int32_t>(closes.size()) - 1; }
  // Only for records first..last().
  float Close(std::int32_t record) const { return closes[IndexOf(record)]; }
  std::int32_t Date(std::int32_t record) const { return dates[IndexOf(record)]; }
  float StoredDate(std::int32_t record) const { return storedDates[IndexOf(record)]; }
  std::size_t IndexOf(std::int32_t record) const {
    ZELVORA_ASSERT(record >= first && record <= last());
    return static_cast<std::size_t>(record - first);
  }
};

// The closes and dates of data set `name`, or why not ("MSFT: ...") when it
// cannot be read or is not sound.
Result<PriceHistory> LoadPriceHistory(const std::string& directory, const std::string& name);

struct RangeRequest {
  std::optional<std::int32_t> from, to;  // record numbers
  std::int32_t since = 0, until = 0;     // YYYYMMDD, 0 for none
};

// The first and last record of a range (the first gives only the previous
// close of the first stepped day).
struct RecordRange {
  std::int32_t from = 0, to = 0;
};

// The range `request` asks of `history`; default: the whole data set. Fails
// when the range lies outside the data set or steps no day.
Result<RecordRange> ResolveRange(const PriceHistory& history, const RangeRequest& request);

// The directory named in ./DEFAULT.PTH, as the program reads it; false when
// there is no such file.
bool DefaultDataDirectory(std::string& directory);

}  // namespace zelvora::backtest
