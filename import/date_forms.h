// The forms a date takes in a price file, and the order of day and month,
// decided once per file.
//
// Year first, always in that order: 2026-12-11, 2026.12.11 (MetaTrader),
// 2026/12/11, 20261211. Year last: 11/12/2026, 11.12.2026, 11-12-2026 and
// with a two-digit year 12/11/26, read day first or month first (or, for
// three two-digit parts without dots, year first) as the file settles (see
// DateOrderEvidence); with dots (11.12.2026) always day first,
// as every place that writes dates so writes them. Month names: Dec 11, 2026, December 11
// 2026, 11 Dec 2026, 11-Dec-2026, 11-Dec-26. Unix time in seconds
// (1577975400). Any of these but Unix time may be followed by a time of day
// (" 16:00:00", "T14:30:00Z", with fractions and a zone).
// A two-digit year is 19YY for 69-99 and 20YY for 00-68.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "import/message_text.h"
#include "platform/status.h"

namespace zelvora::importer {

enum class DateOrder { kUnknown, kDmy, kMdy, kYmd };

// A date field read apart, before the file's order of day and month is known.
struct DateField {
  enum Form { kBad, kFixed, kYearLast, kTwoDigitParts, kUnixTime };
  Form form = kBad;
  int32_t date = 0;   // kFixed and kUnixTime: the date, YYYYMMDD
  int parts[3] = {};  // kYearLast, kTwoDigitParts: the numbers as written
  // The time of day as written, seconds after midnight, or -1 without one.
  // Unix times give their time of day in UTC.
  int32_t seconds = -1;
  // The time names its zone (Z, +01:00) or is a Unix time: an instant.
  bool instant = false;
  // Written with dots (11.12.2026): always day first, unless the user says.
  bool dotted = false;
};

DateField ReadDateField(std::string_view text);

// A time of day alone (a Time column): "0", "000000", "093000", "09:30",
// "09:30:00"; seconds after midnight, or -1 when it is none.
int32_t SecondsOfTimeField(std::string_view text);

// The date `field` gives under `order`; false when it is no calendar date so.
// Year-last forms read as kDmy or kMdy; the all-two-digit forms also as kYmd.
bool DateUnder(const DateField& field, DateOrder order, int32_t& yyyymmdd);

// Which orders read every date of a file.
class DateOrderEvidence {
 public:
  void Note(const DateField& field, std::string_view text, int line);
  // The file's order: `given` when the user gave one; else the one order
  // that reads every date: day first, month first or, for dates of three
  // two-digit parts without dots (20-01-13), year first. When day first and
  // month first both do, `hint` (the header's language); kUnknown when
  // year first and another both do, or none does: see Refusal. When year
  // first reads every date, orders under which the rows are not in date
  // order (rising or falling) do not count while one is.
  DateOrder Decide(DateOrder given, DateOrder hint) const;
  // Why no order was decided, naming --date-order, in a message about
  // `file` ("FILE:LINE: ").
  Status Refusal(const FileReport& file) const;
  // True when more than one order reads every date.
  bool SeveralOrders() const;

 private:
  // The first date that an order cannot read (line 0: it reads every one):
  // day first, month first, year first.
  struct Failure {
    int line = 0;
    std::string text;
  };
  Failure fails_[3];
  // Under each order, whether the dates so far rise (or fall) row by row,
  // and the last one.
  bool rising_[3] = {true, true, true}, falling_[3] = {true, true, true};
  int32_t last_[3] = {};
  bool any_ = false;
  int firstLine_ = 0;
  std::string firstText_;
};

enum class DateKind { kDate, kIntraday, kBad };

// One date read alone: the fixed forms, and year-last ones that read only
// one way (or under `order`). A time of day other than midnight gives
// kIntraday.
DateKind ParseDate(std::string_view text, int32_t& yyyymmdd, DateOrder order = DateOrder::kUnknown);

}  // namespace zelvora::importer
