// Dates as a data set stores them: one real YYMMDD, two-digit year, month and
// day. The century is not stored, so it comes from the newest record and the
// order of the records: the last record's year lies in 1969-2068 (the POSIX
// %y rule: 69-99 are 1900s, 00-68 are 2000s), and walking back from it
// through the records, a YYMMDD that rises steps into the century before.
// A data set thus keeps the true dates of any history that ends in 1969-2068
// and spans less than 100 years; zelvora-import refuses any other. Every
// command that shows a stored date with its century uses this rule.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zelvora::formats {

// The YYMMDD a data set stores for the calendar date YYYYMMDD.
constexpr std::int32_t StoredDateOf(std::int32_t yyyymmdd) { return yyyymmdd % 1000000; }

// The century of the newest record's two-digit year: 1900 for 69-99, else 2000.
constexpr std::int32_t NewestCenturyOf(std::int32_t twoDigitYear) {
  return twoDigitYear >= 69 ? 1900 : 2000;
}

// The years the newest record of a data set can hold, and the span below
// which a history reads back as it was stored (1000000 is 100 years in
// YYYYMMDD: two dates that far apart store the same YYMMDD).
constexpr std::int32_t kNewestYearFrom = 1969, kNewestYearTo = 2068;
constexpr std::int32_t kCenturySpan = 1000000;

// True when `storedDate` is a YYMMDD: whole, 0 to 991231, month 1 to 12 and
// day 1 to 31 (whether the day exists depends on the century).
bool IsStoredDate(float storedDate);

// True when `yyyymmdd` is a date of the calendar (years 1 to 9999).
bool IsCalendarDate(std::int32_t yyyymmdd);

// The dates of a data set's stored dates, in record order, and where they
// show the set damaged.
struct StoredDates {
  // YYYYMMDD by the century rule; 0 where the real is no YYMMDD (not whole,
  // negative, above 991231, or no such month or day), which does not count
  // as a record before or after.
  std::vector<std::int32_t> dates;
  // The index of the first record whose date steps back from the record
  // before it, beyond the one step into a new century that a history of
  // less than 100 years may hold; -1 when none does. Such a set's records
  // are out of order, and the dates read for them are no true dates.
  std::ptrdiff_t steppedBack = -1;
};
StoredDates ReadStoredDates(std::span<const float> storedDates);

// "YYYY-MM-DD" as YYYYMMDD; false when it is no calendar date.
bool ParseIsoDate(std::string_view text, std::int32_t& yyyymmdd);

// YYYYMMDD as YYYY-MM-DD; "-" for 0.
std::string IsoDateText(std::int32_t yyyymmdd);

// A stored real as six digits when it is a YYMMDD, else as a plain number.
std::string StoredDateText(float storedDate);

}  // namespace zelvora::formats
