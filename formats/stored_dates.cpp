// The century rule of stored dates and their texts.
#include "formats/stored_dates.h"

#include <cmath>
#include <cstdio>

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

std::int32_t CenturyReader::Next(float storedDate) {
  const std::int32_t yymmdd = WholeYymmdd(storedDate);
  if (yymmdd < 0) return 0;
  if (century_ < 0) {
    century_ = FirstCenturyOf(yymmdd / 10000);
  } else if (yymmdd < previous_) {
    century_ += 100;
  }
  previous_ = yymmdd;
  const std::int32_t date = century_ * 10000 + yymmdd;
  return IsCalendarDate(date) ? date : 0;
}

std::string IsoDateText(std::int32_t yyyymmdd) {
  if (yyyymmdd == 0) return "-";
  char text[24];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(yyyymmdd / 10000),
                static_cast<int>(yyyymmdd / 100 % 100), static_cast<int>(yyyymmdd % 100));
  return text;
}

std::string StoredDateText(float storedDate) {
  char text[32];
  if (WholeYymmdd(storedDate) >= 0) {
    std::snprintf(text, sizeof text, "%06d", static_cast<int>(storedDate));
  } else {
    std::snprintf(text, sizeof text, "%.7g", static_cast<double>(storedDate));
  }
  return text;
}

}  // namespace zelvora::formats
