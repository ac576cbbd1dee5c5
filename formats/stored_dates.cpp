// The century rule of stored dates and their texts.
#include "formats/stored_dates.h"

#include <cmath>
#include <cstdio>

#include "formats/data_set_format.h"

namespace zelvora::formats {
namespace {

// The whole YYMMDD of a stored real, or -1 when it is none: whole, 0 to
// 991231, month 1 to 12, day 1 to 31.
std::int32_t WholeYymmdd(float stored) {
  if (!(stored >= 0.0f && stored <= 991231.0f) || stored != std::floor(stored)) return -1;
  const auto value = static_cast<std::int32_t>(stored);
  const std::int32_t month = value / 100 % 100, day = value % 100;
  if (month < 1 || month > 12 || day < 1 || day > 31) return -1;
  return value;
}

}  // namespace

bool IsStoredDate(float storedDate) { return WholeYymmdd(storedDate) >= 0; }

bool IsCalendarDate(std::int32_t yyyymmdd) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const std::int32_t year = yyyymmdd / 10000, month = yyyymmdd / 100 % 100, day = yyyymmdd % 100;
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

namespace {

// The index of the first step back that is not the set's one step into a new
// century, or -1. `valid` holds the indexes of the YYMMDD reals, `yymmdd`
// their values. A history of less than 100 years steps back at most once,
// and then ends on a YYMMDD below its first; of several steps back, the
// longest is taken for the new century, the first of the others is named.
std::ptrdiff_t FirstStepBack(const std::vector<std::size_t>& valid, const std::vector<std::int32_t>& yymmdd) {
  std::vector<std::size_t> steps;  // positions in `valid` that fall from the one before
  for (std::size_t k = 1; k < valid.size(); ++k) {
    if (yymmdd[k] < yymmdd[k - 1]) steps.push_back(k);
  }
  if (steps.empty()) return -1;
  if (steps.size() == 1) {
    return yymmdd.back() < yymmdd.front() ? -1 : static_cast<std::ptrdiff_t>(valid[steps.front()]);
  }
  std::size_t century = steps.front();
  for (std::size_t k : steps) {
    if (yymmdd[k - 1] - yymmdd[k] > yymmdd[century - 1] - yymmdd[century]) century = k;
  }
  return static_cast<std::ptrdiff_t>(valid[steps.front() != century ? steps.front() : steps[1]]);
}

}  // namespace

StoredDates ReadStoredDates(std::span<const float> storedDates) {
  StoredDates out;
  out.dates.assign(storedDates.size(), 0);
  std::vector<std::size_t> valid;
  std::vector<std::int32_t> yymmdd;
  for (std::size_t i = 0; i < storedDates.size(); ++i) {
    if (const std::int32_t value = WholeYymmdd(storedDates[i]); value >= 0) {
      valid.push_back(i);
      yymmdd.push_back(value);
    }
  }
  if (valid.empty()) return out;
  std::int32_t century = NewestCenturyOf(yymmdd.back() / 10000);
  for (std::size_t k = valid.size(); k-- > 0;) {
    if (k + 1 < valid.size() && yymmdd[k] > yymmdd[k + 1]) century -= 100;
    const std::int32_t date = century * 10000 + yymmdd[k];
    out.dates[valid[k]] = IsCalendarDate(date) ? date : 0;
  }
  out.steppedBack = FirstStepBack(valid, yymmdd);
  return out;
}

bool ParseIsoDate(std::string_view text, std::int32_t& yyyymmdd) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  std::int32_t value = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == 4 || i == 7) continue;
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  if (!IsCalendarDate(value)) return false;
  yyyymmdd = value;
  return true;
}

std::string IsoDateText(std::int32_t yyyymmdd) {
  if (yyyymmdd == 0) return "-";
  char text[24];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(yyyymmdd / 10000),
                static_cast<int>(yyyymmdd / 100 % 100), static_cast<int>(yyyymmdd % 100));
  return text;
}

std::string StoredDateText(float storedDate) {
  if (WholeYymmdd(storedDate) < 0) return StoredRealText(storedDate);
  char text[32];
  std::snprintf(text, sizeof text, "%06d", static_cast<int>(storedDate));
  return text;
}

}  // namespace zelvora::formats
