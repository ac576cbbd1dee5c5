// Reading daily price histories from CSV text, as download pages, data
// libraries, spreadsheets and trading platforms write them: a header row
// naming the columns (header_row.h, price_columns.h), then one row per
// trading day, in any order. The whole file is read before anything is
// decided: the order of day and month (date_forms.h) and the decimal mark
// (number_conventions.h) are decided once per file from all of its rows, and
// a file that does not settle them is refused, naming the option that does.
// Memory stays bounded by the 32767 rows a data set can hold. Used by
// zelvora-import before it writes a data set.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/data_set_format.h"
#include "formats/stored_dates.h"
#include "import/date_forms.h"
#include "import/message_text.h"
#include "import/number_conventions.h"
#include "import/text_lines.h"

namespace zelvora::importer {

// One trading day as read from the file.
struct PriceRow {
  int32_t date = 0;  // full calendar date as YYYYMMDD
  float open = 0, high = 0, low = 0, close = 0, volume = 0, openInterest = 0;
  int line = 0;  // line of the file it came from, for messages
};

struct PriceTable {
  std::vector<PriceRow> rows;  // sorted by date, no date twice
  bool hasOpen = false, hasAdjClose = false;
  bool hasVolume = false, hasOpenInterest = false;  // --update checks them against the set
};

struct CsvOptions {
  bool needOpen = false;  // --fields 7: an Open column is required
  bool adjusted = false;  // scale open, high, low and close by Adj Close / Close
  bool clamp = false;     // pull an open or close outside low..high into that range
  int32_t since = 0;      // --since: YYYYMMDD of the first row to keep, 0 for all
  DateOrder dateOrder = DateOrder::kUnknown;  // --date-order: else decided by the file
  DecimalMark decimal = DecimalMark::kUnknown;  // --decimal: else decided by the file
};

struct CsvOutcome {
  PriceTable table;
  // Every bad line (up to 10, then a count), each "FILE:LINE: what is wrong";
  // empty when the file was read. A refusal of the whole file is one error.
  std::vector<std::string> errors;
  // What the user should know although the file was read: skipped rows,
  // volumes stored as 0, clamped bars, too few rows. (An Adj Close column
  // left unused is told once a run, by the command: see hasAdjClose.)
  std::vector<std::string> warnings;
  int clamped = 0;
  // Refused because every date reads in more than one order, or every
  // number with either mark (see DecideConventions): another reading may
  // settle it (--update compares with the data set).
  bool orderOpen = false, markOpen = false;
  bool ok() const { return errors.empty(); }
};

// Reads the CSV from `in`; `fileName` is used in messages only. Columns Date,
// High, Low and Close are required, Open too when `needOpen`; Volume,
// OpenInterest, Adj Close and Time are optional; other columns are ignored
// (price_columns.cpp holds every name they go by). Rows are sorted by date.
CsvOutcome ReadPriceCsv(LineSource& in, const std::string& fileName, const CsvOptions& options);
CsvOutcome ReadPriceCsv(std::string_view text, const std::string& fileName, const CsvOptions& options);

// Reads --date-order dmy|mdy|ymd or --decimal .|, (`option`) into
// `options`.
Status ParseConventionOption(const std::string& option, const std::string& value, CsvOptions& options);

}  // namespace zelvora::importer
