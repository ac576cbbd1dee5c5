// One row of a price file, read once the file's conventions are decided:
// its date, its time of day, its prices and counts, and the checks a bar
// must pass (prices positive, high not below low, open and close within
// low..high or clamped, --adjusted scaling).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "import/date_forms.h"
#include "import/number_conventions.h"
#include "import/price_columns.h"
#include "import/price_csv.h"
#include "platform/status.h"

namespace zelvora::importer {

// The fields of one data row that the importer reads, as written (trimmed).
struct RawRow {
  int line = 0;
  std::array<std::string, kColumnCount> text;
};

struct RowRules {
  DateOrder order = DateOrder::kUnknown;
  DecimalMark mark = DecimalMark::kPoint;
  std::array<bool, kColumnCount> has{};  // the columns the header names
  bool adjusted = false, clamp = false;
};

// A row read: the trading day and when in it the row was stamped.
struct ReadRow {
  PriceRow row;
  int32_t seconds = -1;  // time of day, -1 without one
  bool instant = false;  // a Unix time or a stamp with a zone
  const RawRow* raw = nullptr;
};

// What the importer tells of a row it read.
struct RowNotes {
  bool badVolume = false, badOpenInterest = false;  // no number: stored as 0
  bool clamped = false;
};

// Reads `raw` into `out`; a failure says what is wrong with the row.
Status ReadPriceRow(const RawRow& raw, const RowRules& rules, ReadRow& out, RowNotes& notes);

}  // namespace zelvora::importer
