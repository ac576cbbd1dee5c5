// Dates as a data set stores them: one real YYMMDD, two-digit year, month and
// day. The century is not stored, so it comes from the order of the records:
// the first record's year follows the POSIX %y rule (69-99 are 1900s, 00-68
// are 2000s), and a YYMMDD that falls back from the record before it starts
// the next century. Every command that shows a stored date with its century
// uses this rule.
#pragma once

#include <cstdint>
#include <string>

namespace zelvora::formats {

// The YYMMDD a data set stores for the calendar date YYYYMMDD.
constexpr std::int32_t StoredDateOf(std::int32_t yyyymmdd) { return yyyymmdd % 1000000; }

// The century of a first record's two-digit year: 1900 for 69-99, else 2000.
constexpr std::int32_t FirstCenturyOf(std::int32_t twoDigitYear) {
  return twoDigitYear >= 69 ? 1900 : 2000;
}

// True when `storedDate` is a YYMMDD: whole, 0 to 991231, month 1 to 12 and
// day 1 to 31 (whether the day exists depends on the century).
bool IsStoredDate(float storedDate);

// True when `yyyymmdd` is a date of the calendar (years 1 to 9999).
bool IsCalendarDate(std::int32_t yyyymmdd);

// Gives the stored dates of one data set, record after record, their
// centuries. A real that is no YYMMDD (not whole, negative, above 991231, or
// no such month or day) gives 0 and does not count as a record before.
class CenturyReader {
 public:
  std::int32_t Next(float storedDate);

 private:
  std::int32_t century_ = -1;    // none read yet
  std::int32_t previous_ = -1;   // the YYMMDD of the last date read
};

// YYYYMMDD as YYYY-MM-DD; "-" for 0.
std::string IsoDateText(std::int32_t yyyymmdd);

// A stored real as six digits when it is a YYMMDD, else as a plain number.
std::string StoredDateText(float storedDate);

}  // namespace zelvora::formats
