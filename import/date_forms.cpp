#include "import/date_forms.h"

#include <algorithm>
#include <vector>

#include "formats/stored_dates.h"
#include "import/csv_fields.h"
#include "import/message_text.h"

namespace zelvora::importer {
namespace {

bool ReadDigits(std::string_view s, std::size_t minDigits, std::size_t maxDigits, int& value) {
  if (s.size() < minDigits || s.size() > maxDigits) return false;
  value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

// Splits "a<sep>b<sep>c" into exactly three parts.
bool SplitThree(std::string_view s, char sep, std::string_view parts[3]) {
  const std::size_t a = s.find(sep);
  if (a == std::string_view::npos) return false;
  const std::size_t b = s.find(sep, a + 1);
  if (b == std::string_view::npos || s.find(sep, b + 1) != std::string_view::npos) return false;
  parts[0] = s.substr(0, a);
  parts[1] = s.substr(a + 1, b - a - 1);
  parts[2] = s.substr(b + 1);
  return true;
}

// The two-digit-year rule: 69-99 are 1969-1999, 00-68 are 2000-2068.
int FullYear(int yy) { return yy >= 69 ? 1900 + yy : 2000 + yy; }

int MonthOf(std::string_view name) {
  static constexpr const char* kMonths[] = {"january", "february", "march",     "april",   "may",      "june",
                                            "july",    "august",   "september", "october", "november", "december"};
  std::string lower = Lower(name);
  if (!lower.empty() && lower.back() == '.') lower.pop_back();
  if (lower.size() < 3) return 0;
  for (int m = 0; m < 12; ++m) {
    const std::string full = kMonths[m];
    if (lower == full.substr(0, 3) || lower == full || (lower == "sept" && m == 8)) return m + 1;
  }
  return 0;
}

// A year of four digits, or of two by the two-digit-year rule.
bool ReadYear(std::string_view s, int& year) {
  if (ReadDigits(s, 4, 4, year)) return true;
  if (!ReadDigits(s, 2, 2, year)) return false;
  year = FullYear(year);
  return true;
}

// "Dec 11, 2026", "December 11 2026", "11 Dec 2026", "11-Dec-2026", "12-Feb-20".
bool ParseNamedMonth(std::string_view s, int& year, int& month, int& day) {
  std::string t(s);
  std::replace(t.begin(), t.end(), ',', ' ');
  std::replace(t.begin(), t.end(), '-', ' ');
  std::vector<std::string_view> words;
  std::string_view rest = t;
  while (!rest.empty()) {
    const std::size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    const std::size_t end = std::min(rest.find(' '), rest.size());
    words.push_back(rest.substr(0, end));
    rest.remove_prefix(end);
  }
  if (words.size() != 3) return false;
  if ((month = MonthOf(words[0])) != 0) return ReadDigits(words[1], 1, 2, day) && ReadYear(words[2], year);
  if ((month = MonthOf(words[1])) != 0) return ReadDigits(words[0], 1, 2, day) && ReadYear(words[2], year);
  return false;
}

// A time of day: HH:MM[:SS[.fff]] then an optional zone (Z, +HH:MM, -HHMM,
// +HH). Seconds after midnight, or -1 when it is none.
int32_t ParseTimeOfDay(std::string_view s, bool& zoned) {
  const std::size_t zone = s.find_first_of("Z+-", 1);
  std::string_view clock = s.substr(0, zone);
  zoned = zone != std::string_view::npos;
  if (zoned) {
    std::string_view z = s.substr(zone);
    if (z != "Z") {
      z.remove_prefix(1);
      int h = 0, m = 0;
      const bool ok = (z.size() == 5 && z[2] == ':' && ReadDigits(z.substr(0, 2), 2, 2, h) &&
                       ReadDigits(z.substr(3), 2, 2, m)) ||
                      (z.size() == 4 && ReadDigits(z.substr(0, 2), 2, 2, h) && ReadDigits(z.substr(2), 2, 2, m)) ||
                      (z.size() == 2 && ReadDigits(z, 2, 2, h));
      if (!ok) return -1;
    }
  }
  int h = 0, m = 0, sec = 0;
  const std::size_t dot = clock.find('.');
  const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : clock.substr(dot + 1);
  clock = clock.substr(0, dot);
  if (dot != std::string_view::npos && !IsDigits(fraction)) return -1;
  std::string_view p[3];
  if (SplitThree(clock, ':', p)) {
    if (!ReadDigits(p[0], 1, 2, h) || !ReadDigits(p[1], 2, 2, m) || !ReadDigits(p[2], 2, 2, sec)) return -1;
  } else {
    const std::size_t colon = clock.find(':');
    if (colon == std::string_view::npos || !ReadDigits(clock.substr(0, colon), 1, 2, h) ||
        !ReadDigits(clock.substr(colon + 1), 2, 2, m)) {
      return -1;
    }
  }
  if (h > 23 || m > 59 || sec > 60) return -1;
  // A fraction of a second makes a time other than the whole second.
  const bool whole = fraction.find_first_not_of('0') == std::string_view::npos;
  return h * 3600 + m * 60 + sec + (whole ? 0 : 1);
}

// Days since 1970-01-01 -> YYYYMMDD (the civil calendar, proleptic).
int32_t DateOfDay(long long days) {
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long doe = days - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const long long day = doy - (153 * mp + 2) / 5 + 1;
  const long long month = mp < 10 ? mp + 3 : mp - 9;
  const long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return static_cast<int32_t>(year * 10000 + month * 100 + day);
}

bool Fixed(int year, int month, int day, DateField& field) {
  field.date = year * 10000 + month * 100 + day;
  field.form = formats::IsCalendarDate(field.date) ? DateField::kFixed : DateField::kBad;
  return field.form == DateField::kFixed;
}

void ReadDatePart(std::string_view s, DateField& field) {
  int year = 0, month = 0, day = 0;
  if (s.size() == 8 && IsDigits(s)) {
    ReadDigits(s.substr(0, 4), 4, 4, year);
    ReadDigits(s.substr(4, 2), 2, 2, month);
    ReadDigits(s.substr(6, 2), 2, 2, day);
    Fixed(year, month, day, field);
    return;
  }
  for (char sep : {'-', '/', '.'}) {
    std::string_view p[3];
    if (!SplitThree(s, sep, p)) continue;
    int a = 0, b = 0, c = 0;
    if (ReadDigits(p[0], 4, 4, a) && ReadDigits(p[1], 1, 2, b) && ReadDigits(p[2], 1, 2, c)) {
      Fixed(a, b, c, field);
    } else if (ReadDigits(p[0], 1, 2, a) && ReadDigits(p[1], 1, 2, b) && ReadDigits(p[2], 4, 4, c)) {
      field.form = DateField::kYearLast;
      field.parts[0] = a, field.parts[1] = b, field.parts[2] = c;
      field.dotted = sep == '.';
    } else if (ReadDigits(p[0], 1, 2, a) && ReadDigits(p[1], 1, 2, b) && ReadDigits(p[2], 2, 2, c)) {
      field.form = DateField::kTwoDigitParts;
      field.parts[0] = a, field.parts[1] = b, field.parts[2] = c;
      field.dotted = sep == '.';
    } else if (ParseNamedMonth(s, year, month, day)) {
      Fixed(year, month, day, field);
    }
    return;
  }
  if (ParseNamedMonth(s, year, month, day)) Fixed(year, month, day, field);
}

}  // namespace

DateField ReadDateField(std::string_view text) {
  DateField field;
  std::string_view s = Trim(text);
  // Unix time in seconds: nine or ten digits, 1973-03-03 to 2286-11-20.
  if ((s.size() == 9 || s.size() == 10) && IsDigits(s)) {
    long long seconds = 0;
    for (char c : s) seconds = seconds * 10 + (c - '0');
    field.form = DateField::kUnixTime;
    field.date = DateOfDay(seconds / 86400);
    field.seconds = static_cast<int32_t>(seconds % 86400);
    field.instant = true;
    return field;
  }
  // A time after the date: "2026-11-02 16:00:00" or "2026-11-02T14:30:00Z".
  const std::size_t colon = s.find(':');
  if (colon != std::string_view::npos) {
    std::size_t t = s.find('T');
    if (t == 0 || (t != std::string_view::npos && !IsDigits(s.substr(t - 1, 1)))) t = std::string_view::npos;
    const std::size_t cut = t != std::string_view::npos && t < colon ? t : s.rfind(' ', colon);
    if (cut == std::string_view::npos) return field;
    field.seconds = ParseTimeOfDay(Trim(s.substr(cut + 1)), field.instant);
    if (field.seconds < 0) return field;
    s = Trim(s.substr(0, cut));
  }
  ReadDatePart(s, field);
  return field;
}

int32_t SecondsOfTimeField(std::string_view text) {
  const std::string_view s = Trim(text);
  int h = 0, m = 0, sec = 0;
  if (IsDigits(s)) {
    if (s.find_first_not_of('0') == std::string_view::npos) return 0;
    if (s.size() == 6 && ReadDigits(s.substr(0, 2), 2, 2, h) && ReadDigits(s.substr(2, 2), 2, 2, m) &&
        ReadDigits(s.substr(4), 2, 2, sec) && h < 24 && m < 60 && sec <= 60) {
      return h * 3600 + m * 60 + sec;
    }
    return -1;
  }
  bool zoned = false;
  return ParseTimeOfDay(s, zoned);
}

bool DateUnder(const DateField& field, DateOrder order, int32_t& yyyymmdd) {
  int year = 0, month = 0, day = 0;
  const int* p = field.parts;
  switch (field.form) {
    case DateField::kFixed:
    case DateField::kUnixTime:
      yyyymmdd = field.date;
      return true;
    case DateField::kBad:
      return false;
    case DateField::kYearLast:
    case DateField::kTwoDigitParts: {
      const int lastYear = field.form == DateField::kYearLast ? p[2] : FullYear(p[2]);
      if (order == DateOrder::kDmy) {
        day = p[0], month = p[1], year = lastYear;
      } else if (order == DateOrder::kMdy) {
        month = p[0], day = p[1], year = lastYear;
      } else if (order == DateOrder::kYmd && field.form == DateField::kTwoDigitParts) {
        year = FullYear(p[0]), month = p[1], day = p[2];
      } else {
        return false;
      }
    }
  }
  const int32_t date = year * 10000 + month * 100 + day;
  if (!formats::IsCalendarDate(date)) return false;
  yyyymmdd = date;
  return true;
}

void DateOrderEvidence::Note(const DateField& field, std::string_view text, int line) {
  if (field.form != DateField::kYearLast && field.form != DateField::kTwoDigitParts) return;
  int32_t date = 0;
  const bool dmy = DateUnder(field, DateOrder::kDmy, date);
  const bool mdy = !field.dotted && DateUnder(field, DateOrder::kMdy, date);
  if (!dmy && !mdy) return;  // a bad date either way: its row says so
  if (!any_) {
    any_ = true;
    firstLine_ = line;
    firstText_ = ShownField(Trim(text));
  }
  if (!dmy && !dmyFails_) {
    dmyFails_ = true;
    dmyLine_ = line;
    dmyText_ = ShownField(Trim(text));
  }
  if (!mdy && !mdyFails_) {
    mdyFails_ = true;
    mdyLine_ = line;
    mdyText_ = ShownField(Trim(text));
  }
}

DateOrder DateOrderEvidence::Decide(DateOrder given, DateOrder hint) const {
  if (given != DateOrder::kUnknown) return given;
  if (!any_) return DateOrder::kMdy;  // no date whose order matters
  if (dmyFails_ && mdyFails_) return DateOrder::kUnknown;
  if (dmyFails_) return DateOrder::kMdy;
  if (mdyFails_) return DateOrder::kDmy;
  return hint;
}

Status DateOrderEvidence::Refusal(const FileReport& file) const {
  const std::string option = "; give --date-order dmy|mdy|ymd (day, month and year in the order the file writes them)";
  if (dmyFails_ && mdyFails_) {
    const bool dmyFirst = mdyLine_ < dmyLine_;
    const int firstLine = dmyFirst ? mdyLine_ : dmyLine_;
    return Status::Failure(file.Where(firstLine) + ": the dates do not read one way: \"" + (dmyFirst ? mdyText_ : dmyText_) +
           "\" reads only " + (dmyFirst ? "day" : "month") + " first, but \"" + (dmyFirst ? dmyText_ : mdyText_) +
           "\" on line " + std::to_string(dmyFirst ? dmyLine_ : mdyLine_) + " only " +
           (dmyFirst ? "month" : "day") + " first" + option);
  }
  return Status::Failure(file.Where(firstLine_) + ": every date reads both day first and month first (\"" + firstText_ +
         "\"), and no date of the file settles which" + option);
}

DateKind ParseDate(std::string_view text, int32_t& yyyymmdd, DateOrder order) {
  const DateField field = ReadDateField(text);
  int32_t date = 0;
  if (order != DateOrder::kUnknown) {
    if (!DateUnder(field, order, date)) return DateKind::kBad;
  } else {
    int32_t dmy = 0, mdy = 0;
    const bool asDmy = DateUnder(field, DateOrder::kDmy, dmy);
    const bool asMdy = !field.dotted && DateUnder(field, DateOrder::kMdy, mdy);
    if (asDmy && asMdy && dmy != mdy) return DateKind::kBad;
    if (!asDmy && !asMdy) return DateKind::kBad;
    date = asDmy ? dmy : mdy;
  }
  yyyymmdd = date;
  return field.seconds > 0 ? DateKind::kIntraday : DateKind::kDate;
}

}  // namespace zelvora::importer
