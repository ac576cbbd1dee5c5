/*
 * Reads the date and time fields of price files and settles one order of day and month for a whole
 * file. ReadDateField first tries a trimmed field as Unix seconds. Otherwise it splits off a time
 * after a 'T' or a blank before the first colon, then reads the date part as a fixed date or as
 * year-last parts left open. Each row's field goes to DateOrderEvidence::Note; afterwards Decide
 * picks an order or Refusal says why none was picked. DateUnder turns a field into YYYYMMDD under
 * an order, and ParseDate reads one date without the file's evidence.
 */
#include "import/date_forms.h"

#include <algorithm>
#include <array>
#include <vector>

#include "formats/stored_dates.h"
#include "import/csv_fields.h"
#include "import/message_text.h"

namespace zelvora::importer {
namespace {

// Accepts minDigits to maxDigits plain decimal digits with no sign or blank; callers keep
// maxDigits at 4 or less, so the value cannot overflow.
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
  // A third separator makes it fail, so 2026-12-11-01 is not three parts; empty parts pass here
  // and are refused later by ReadDigits.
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
  // A trailing dot is dropped so "Dec." matches; under three letters is refused, so "ma" matches
  // neither March nor May.
  if (!lower.empty() && lower.back() == '.') lower.pop_back();
  if (lower.size() < 3) return 0;
  for (int m = 0; m < 12; ++m) {
    const std::string full = kMonths[m];
    // Only the three-letter form, the full name or "sept" match, so "Janu" matches no month.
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
  // Commas and hyphens become blanks, so "11-Dec-2026" and "Dec 11, 2026" both split into three
  // words.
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
  // The month is the first or the second word and the year always the last, so "2026 Dec 11" is
  // refused.
  if ((month = MonthOf(words[0])) != 0) return ReadDigits(words[1], 1, 2, day) && ReadYear(words[2], year);
  if ((month = MonthOf(words[1])) != 0) return ReadDigits(words[0], 1, 2, day) && ReadYear(words[2], year);
  return false;
}

// A time of day: HH:MM[:SS[.fff]] then an optional zone (Z, +HH:MM, -HHMM,
// +HH). Seconds after midnight, or -1 when it is none.
int32_t ParseTimeOfDay(std::string_view s, bool& zoned) {
  // The search starts at index 1 so a sign at the very start is not taken for a zone; the first Z,
  // + or - after it ends the clock.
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
      // The zone is checked for form only; its hours and minutes never change the seconds
      // returned.
      if (!ok) return -1;
    }
  }
  int h = 0, m = 0, sec = 0;
  const std::size_t dot = clock.find('.');
  const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : clock.substr(dot + 1);
  clock = clock.substr(0, dot);
  // An empty fraction, as in "09:30:00.", fails because IsDigits refuses an empty string.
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
  // A second of 60 is let through for a leap second.
  if (h > 23 || m > 59 || sec > 60) return -1;
  // A fraction of a second makes a time other than the whole second.
  const bool whole = fraction.find_first_not_of('0') == std::string_view::npos;
  // Example: 09:30:00.500 gives 34200 + 1 = 34201, while 09:30:00.000 gives 34200; 00:00:00.5
  // gives 1, so it still counts as a time after midnight.
  return h * 3600 + m * 60 + sec + (whole ? 0 : 1);
}

// Days since 1970-01-01 -> YYYYMMDD (the civil calendar, proleptic).
int32_t DateOfDay(long long days) {
  // The shift of 719468 days moves the epoch to 0000-03-01, so each 400-year era of 146097 days
  // starts in March and ends on a leap day.
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long doe = days - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // mp counts months from March (0) to February (11). Example: day 0 gives era 4, doy 306, mp 10,
  // hence month 1, day 1 and year 1970.
  const long long mp = (5 * doy + 2) / 153;
  const long long day = doy - (153 * mp + 2) / 5 + 1;
  const long long month = mp < 10 ? mp + 3 : mp - 9;
  const long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return static_cast<int32_t>(year * 10000 + month * 100 + day);
}

bool Fixed(int year, int month, int day, DateField& field) {
  field.date = year * 10000 + month * 100 + day;
  // The date is stored even when it is no calendar date; only form tells the caller which.
  field.form = formats::IsCalendarDate(field.date) ? DateField::kFixed : DateField::kBad;
  return field.form == DateField::kFixed;
}

void ReadDatePart(std::string_view s, DateField& field) {
  int year = 0, month = 0, day = 0;
  // Eight digits always read as YYYYMMDD, never as DDMMYYYY.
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
    // A four-digit first part fixes the order, so 2026.12.11 reads like 2026-12-11.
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
    // The first separator giving exactly three parts decides; if none of its forms fit, the field
    // stays kBad and later separators are not tried.
    return;
  }
  // Reached only when no separator splits the text into three parts, as in "Dec 11, 2026".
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
    // Example: 1577975400 is day 18263 since 1970 and second 52200 of it, 14:30 UTC.
    field.date = DateOfDay(seconds / 86400);
    field.seconds = static_cast<int32_t>(seconds % 86400);
    field.instant = true;
    return field;
  }
  // A time after the date: "2026-11-02 16:00:00" or "2026-11-02T14:30:00Z".
  const std::size_t colon = s.find(':');
  if (colon != std::string_view::npos) {
    std::size_t t = s.find('T');
    // A 'T' counts only after a digit, as in "2026-11-02T14:30", so a capital T elsewhere in the
    // text does not split it.
    if (t == 0 || (t != std::string_view::npos && !IsDigits(s.substr(t - 1, 1)))) t = std::string_view::npos;
    // Without a usable T the cut is the last blank before the first colon: "Dec 11, 2026 16:00"
    // cuts before 16.
    const std::size_t cut = t != std::string_view::npos && t < colon ? t : s.rfind(' ', colon);
    // A colon with nothing to cut before it, as in "16:00" alone, leaves the field kBad.
    if (cut == std::string_view::npos) return field;
    field.seconds = ParseTimeOfDay(Trim(s.substr(cut + 1)), field.instant);
    // A bad time leaves the whole field kBad, with seconds at -1.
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
    // Any run of zeros, such as "0" or "000000", is midnight.
    if (s.find_first_not_of('0') == std::string_view::npos) return 0;
    // Other digit strings must be exactly HHMMSS, so "0930" is refused while "09:30" goes to
    // ParseTimeOfDay.
    if (s.size() == 6 && ReadDigits(s.substr(0, 2), 2, 2, h) && ReadDigits(s.substr(2, 2), 2, 2, m) &&
        ReadDigits(s.substr(4), 2, 2, sec) && h < 24 && m < 60 && sec <= 60) {
      return h * 3600 + m * 60 + sec;
    }
    return -1;
  }
  bool zoned = false;
  // A zone is accepted here but dropped; zoned is not passed on.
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
      // kYearLast keeps its four-digit year as written; a two-digit last part goes through the
      // two-digit-year rule.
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
  // Day and month get their range check only here: 31/02/2026 fails day first, and 13/05/2026
  // fails month first.
  if (!formats::IsCalendarDate(date)) return false;
  yyyymmdd = date;
  return true;
}

namespace {

// The orders that read `field`: day first, month first and, for a date of
// three two-digit parts without dots (20-01-13), year first.
std::array<bool, 3> OrdersThatRead(const DateField& field) {
  int32_t date = 0;
  const bool undotted = !field.dotted;
  // A dotted date counts as readable day first only, so it never leaves day and month first both
  // open.
  return {DateUnder(field, DateOrder::kDmy, date), undotted && DateUnder(field, DateOrder::kMdy, date),
          undotted && field.form == DateField::kTwoDigitParts && DateUnder(field, DateOrder::kYmd, date)};
}

constexpr DateOrder kOrders[3] = {DateOrder::kDmy, DateOrder::kMdy, DateOrder::kYmd};
constexpr const char* kOrderWords[3] = {"day first", "month first", "year first"};

}  // namespace

void DateOrderEvidence::Note(const DateField& field, std::string_view text, int line) {
  // Fixed forms, such as year first, named months and Unix time, give no evidence of order and are
  // skipped.
  if (field.form != DateField::kYearLast && field.form != DateField::kTwoDigitParts) return;
  const std::array<bool, 3> reads = OrdersThatRead(field);
  if (!reads[0] && !reads[1] && !reads[2]) return;  // a bad date every way: its row says so
  // The first open date is kept to be quoted in the refusal.
  if (!any_) {
    any_ = true;
    firstLine_ = line;
    firstText_ = ShownField(Trim(text));
  }
  for (int k = 0; k < 3; ++k) {
    if (!reads[k]) {
      // Only the first date an order fails on is remembered; later failures change nothing.
      if (fails_[k].line != 0) continue;
      fails_[k].line = line;
      fails_[k].text = ShownField(Trim(text));
      continue;
    }
    int32_t date = 0;
    DateUnder(field, kOrders[k], date);
    // A last_ of 0 means no earlier date under this order, so the first date only sets it.
    if (last_[k] != 0) {
      // A break in direction clears that flag for the rest of the file; equal dates keep both
      // flags.
      rising_[k] = rising_[k] && date >= last_[k];
      falling_[k] = falling_[k] && date <= last_[k];
    }
    last_[k] = date;
  }
}

DateOrder DateOrderEvidence::Decide(DateOrder given, DateOrder hint) const {
  if (given != DateOrder::kUnknown) return given;
  // With no open date, every date had one fixed reading, so the order returned changes no date.
  if (!any_) return DateOrder::kMdy;  // no date whose order matters
  bool reads[3], inOrder[3];
  int ordered = 0;
  for (int k = 0; k < 3; ++k) {
    reads[k] = fails_[k].line == 0;
    // inOrder: the order reads every date and the rows stay rising or falling under it.
    inOrder[k] = reads[k] && (rising_[k] || falling_[k]);
    ordered += inOrder[k];
  }
  // Rows follow one another by date (rising or falling) under the file's
  // order. Year first is told from day or month first so: where some order
  // that reads every date keeps the rows in order, one that does not is not
  // the file's (31/01/20, 03/02/20 year first would be 20 January 2031 and
  // 20 February 2003). Day first and month first are told apart by dates
  // alone.
  if (reads[2] && ordered > 0) std::copy(inOrder, inOrder + 3, reads);
  const bool dmy = reads[0], mdy = reads[1], ymd = reads[2];
  const int orders = dmy + mdy + ymd;
  // Example: 13/01/20 then 14/01/20: month first fails on 13, while day first (2020-01-13, -14)
  // and year first (2013-01-20, 2014-01-20) both read and rise, so two orders remain and kUnknown
  // results.
  if (orders == 1) return dmy ? DateOrder::kDmy : mdy ? DateOrder::kMdy : DateOrder::kYmd;
  // The language of the header tells day first from month first, but not
  // from a two-digit year first.
  if (orders == 2 && dmy && mdy) return hint;
  return DateOrder::kUnknown;
}

bool DateOrderEvidence::SeveralOrders() const {
  int orders = 0;
  for (const Failure& f : fails_) orders += f.line == 0;
  // This counts orders that read every date, without Decide's check that the rows stay in order.
  return any_ && orders >= 2;
}

Status DateOrderEvidence::Refusal(const FileReport& file) const {
  const std::string option = "; give --date-order dmy|mdy|ymd (day, month and year in the order the file writes them)";
  std::vector<int> reading;
  // The in-order filter applies only while year first reads every date, as in Decide.
  for (int k = 0; k < 3 && fails_[2].line == 0; ++k) {
    if (fails_[k].line == 0 && (rising_[k] || falling_[k])) reading.push_back(k);
  }
  // When no order qualifies there, every order that reads every date is named instead.
  if (reading.empty()) {
    for (int k = 0; k < 3; ++k) {
      if (fails_[k].line == 0) reading.push_back(k);
    }
  }
  if (reading.size() >= 2) {
    std::string orders = kOrderWords[reading[0]];
    for (std::size_t i = 1; i < reading.size(); ++i) {
      orders += (i + 1 == reading.size() ? std::string(reading.size() == 2 ? " and " : ", and ") : std::string(", ")) +
                kOrderWords[reading[i]];
    }
    return Status::Failure(file.Where(firstLine_) + ": every date reads " + (reading.size() == 2 ? "both " : "") +
                           orders + " (\"" + firstText_ + "\"), and no date of the file settles which" + option);
  }
  // No order reads every date: two dates that each read one way only.
  const bool dmyFirst = fails_[1].line < fails_[0].line;
  const Failure& early = dmyFirst ? fails_[1] : fails_[0];
  const Failure& late = dmyFirst ? fails_[0] : fails_[1];
  return Status::Failure(file.Where(early.line) + ": the dates do not read one way: \"" + early.text + "\" reads only " +
                         (dmyFirst ? "day" : "month") + " first, but \"" + late.text + "\" on line " +
                         std::to_string(late.line) + " only " + (dmyFirst ? "month" : "day") + " first" + option);
}

DateKind ParseDate(std::string_view text, int32_t& yyyymmdd, DateOrder order) {
  const DateField field = ReadDateField(text);
  int32_t date = 0;
  if (order != DateOrder::kUnknown) {
    if (!DateUnder(field, order, date)) return DateKind::kBad;
  } else {
    // Read alone, a date must read one way, or every way to one date.
    const std::array<bool, 3> reads = OrdersThatRead(field);
    bool found = false;
    for (int k = 0; k < 3; ++k) {
      int32_t under = 0;
      if (!reads[k] || !DateUnder(field, kOrders[k], under)) continue;
      // Dates that two orders read as different days are bad alone: 03/04/2026 is refused, while
      // 05/05/2026 is one date both ways and kept.
      if (found && under != date) return DateKind::kBad;
      date = under;
      found = true;
    }
    if (!found) return DateKind::kBad;
  }
  yyyymmdd = date;
  // seconds is -1 with no time and 0 at exactly midnight, so both give kDate; a fraction after
  // midnight gives 1 and kIntraday.
  return field.seconds > 0 ? DateKind::kIntraday : DateKind::kDate;
}

}  // namespace zelvora::importer
