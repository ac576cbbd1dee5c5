// Reading daily price histories from CSV text: a header row naming the
// columns, then one row per trading day. Used by zelvora-import before it
// writes a data set.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/data_set_format.h"
#include "formats/stored_dates.h"

namespace zelvora::importer {

// A data set holds at most this many data records: its count is a 16-bit
// signed integer.
constexpr int kMaxRecords = formats::kMostRecords;

// One trading day as read from the file.
struct PriceRow {
  int32_t date = 0;  // full calendar date as YYYYMMDD
  float open = 0, high = 0, low = 0, close = 0, volume = 0, openInterest = 0;
  int line = 0;  // line of the file it came from, for messages
};

struct PriceTable {
  std::vector<PriceRow> rows;  // sorted by date, no date twice
  bool hasOpen = false, hasVolume = false, hasOpenInterest = false;
};

struct CsvOutcome {
  PriceTable table;
  std::string error;  // "FILE:LINE: what is wrong", empty on success
};

// Reads `text`, the contents of the file called `fileName` (used in messages
// only). Columns Date, High, Low and Close are required, Open too when
// `needOpen`; Volume and OpenInterest are optional. Header names match in any
// case and order; other columns are ignored. The separator is a semicolon or a
// tab when the header row holds one, else a comma; with a semicolon or tab a
// decimal comma is accepted. Rows are sorted by date; a repeated date, a bad
// number or date, a non-positive price, a negative volume, a high below the
// low, a row with the wrong number of fields and more than kMaxRecords rows
// are refused with the first such error.
CsvOutcome ReadPriceCsv(std::string_view text, const std::string& fileName, bool needOpen);

// Parses YYYY-MM-DD, YYYYMMDD, MM/DD/YYYY or DD.MM.YYYY (month and day may
// have one digit in the last two forms) into YYYYMMDD. False for anything
// else, an impossible calendar date included.
bool ParseDate(std::string_view text, int32_t& yyyymmdd);

// YYYYMMDD -> the two-digit-year YYMMDD that data sets store.
inline int32_t ShortDate(int32_t yyyymmdd) { return formats::StoredDateOf(yyyymmdd); }

// YYYYMMDD as YYYY-MM-DD.
std::string FormatIsoDate(int32_t yyyymmdd);

}  // namespace zelvora::importer
