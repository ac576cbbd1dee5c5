// The header table: every name a download page or program gives the columns
// the importer reads, in one table, and what a header's language says about
// the order of day and month.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "import/date_forms.h"

namespace zelvora::importer {

enum Column { kDate, kTime, kOpen, kHigh, kLow, kClose, kAdjClose, kVolume, kOpenInterest, kColumnCount };

// Each column's name in messages.
extern const std::array<const char*, kColumnCount> kColumnNames;

struct ColumnName {
  Column column;
  // Of two header names for one column, the lower rank is read and the
  // other ignored (Settle before Close before Last; Vol before TickVol);
  // the same rank twice is refused.
  int rank;
  // The order of day and month the header's language writes, if it says:
  // German and French names write day first, Nasdaq's Close/Last month first.
  DateOrder order;
};

// The column a header name stands for. Names match in any case, with blanks,
// dots, underscores, angle brackets and asterisks dropped (<CLOSE>,
// Adj Close**, Eröffn.).
std::optional<ColumnName> ColumnOf(std::string_view header);

// The header's name list for the help text and messages.
extern const char* const kHeaderNamesHelp;

}  // namespace zelvora::importer
