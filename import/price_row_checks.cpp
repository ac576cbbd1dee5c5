/*
 * Reads one row's trimmed fields under the file's decided rules into a ReadRow: its date and
 * optional time, its prices, its counts, then the bar checks, an optional clamp and the Adj Close
 * scaling. The first bad date or price field is the row's error, but the Volume and OpenInterest
 * fields are still read first, so their notes reach the caller even when the row fails. It is
 * called only once the date order and decimal mark are known, and `out.raw` points into `raw`,
 * which must outlive `out`.
 */
#include "import/price_row_checks.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "import/message_text.h"

namespace zelvora::importer {
namespace {

std::string Quoted(const std::string& text) { return "\"" + ShownField(text) + "\""; }

}  // namespace

Status ReadPriceRow(const RawRow& raw, const RowRules& rules, ReadRow& out, RowNotes& notes) {
  std::string error;
  PriceRow& row = out.row;
  row.line = raw.line;
  out.raw = &raw;
  const auto& text = raw.text;
  const DateField date = ReadDateField(text[kDate]);
  out.seconds = date.seconds;
  out.instant = date.instant;
  // A Time column overrides any time of day the date field carried; a negative result means the
  // field did not read.
  if (rules.has[kTime]) {
    out.seconds = SecondsOfTimeField(text[kTime]);
    if (out.seconds < 0) {
      return Status::Failure("column Time: bad time of day " + Quoted(text[kTime]));
    }
  }
  // The date error is kept, not returned, so the prices and counts below are still read; later
  // price errors do not replace it.
  if (!DateUnder(date, rules.order, row.date)) {
    error = "column Date: bad date " + Quoted(text[kDate]) +
                   " (dates are YYYY-MM-DD, YYYYMMDD, MM/DD/YYYY or DD/MM/YYYY, DD.MM.YYYY, Dec 11, 2026 or"
                   " Unix seconds)";
  }
  // Slots are filled only for the columns to parse; Adj Close gets one only under --adjusted, so
  // otherwise it is never read.
  float* prices[kColumnCount] = {};
  prices[kOpen] = &row.open;
  prices[kHigh] = &row.high;
  prices[kLow] = &row.low;
  prices[kClose] = &row.close;
  float adjClose = 0;
  // The parsed values in double precision, used by the scaling below.
  double exact[kColumnCount] = {};
  if (rules.adjusted) prices[kAdjClose] = &adjClose;
  for (Column c : {kOpen, kHigh, kLow, kClose, kAdjClose}) {
    if (!rules.has[c] || !prices[c]) continue;
    const std::string& field = text[c];
    if (Status e = ParseNumber(field, rules.mark, NumberKind::kPrice, *prices[c], &exact[c]); !e.ok()) {
      if (error.empty()) error = std::string("column ") + kColumnNames[c] + ": " + e.message();
    } else if (!(*prices[c] > 0)) {
      if (error.empty()) {
        error = std::string("column ") + kColumnNames[c] + ": price " + Quoted(field) + " is not positive";
      }
    }
  }
  // Volume and open interest are kept but never charted: a field that is no
  // number is stored as 0 and named in one warning.
  for (Column c : {kVolume, kOpenInterest}) {
    if (!rules.has[c]) continue;
    float& value = c == kVolume ? row.volume : row.openInterest;
    // An empty count is 0 and raises no note.
    if (text[c].empty()) {
      value = 0;
    } else if (!ParseNumber(text[c], rules.mark, NumberKind::kCount, value).ok() || value < 0) {
      value = 0;
      (c == kVolume ? notes.badVolume : notes.badOpenInterest) = true;
    }
  }
  if (!error.empty()) return Status::Failure(error);
  if (row.high < row.low) {
    error = "high " + Quoted(text[kHigh]) + " is below low " + Quoted(text[kLow]);
    return Status::Failure(error);
  }
  const bool hasOpen = rules.has[kOpen];
  const bool openOutside = hasOpen && (row.open < row.low || row.open > row.high);
  const bool closeOutside = row.close < row.low || row.close > row.high;
  if (openOutside || closeOutside) {
    if (!rules.clamp) {
      // When both lie outside, the open is named.
      const Column c = openOutside ? kOpen : kClose;
      error = std::string(kColumnNames[c]) + " " + Quoted(text[c]) + " lies outside low " + Quoted(text[kLow]) +
                     " .. high " + Quoted(text[kHigh]) + " (--clamp pulls it into the range)";
      return Status::Failure(error);
    }
    if (hasOpen) row.open = std::clamp(row.open, row.low, row.high);
    row.close = std::clamp(row.close, row.low, row.high);
    notes.clamped = true;
  }
  if (rules.adjusted && rules.has[kAdjClose]) {
    // Each price times Adj Close / Close, computed from the numbers as
    // written in double precision and rounded once to a 4-byte real. A
    // clamped price is scaled from its clamped value.
    const double factor = exact[kAdjClose] / exact[kClose];
    // For example, with close 100 and Adj Close 50, a high of 110 becomes 55.
    auto scaled = [&](float& value, Column c) {
      // After a clamp, the open and close are scaled from their float values, since the exact ones
      // would be the unclamped numbers.
      const bool moved = notes.clamped && c != kHigh && c != kLow;
      if (c == kClose && !moved) {
        value = adjClose;  // close x Adj Close / close, exactly
        return;
      }
      const double from = moved ? static_cast<double>(value) : exact[c];
      const double product = from * exact[kAdjClose] / exact[kClose];
      // A product beyond the float range, or a non-finite factor, becomes infinity and is refused
      // below.
      value = std::isfinite(factor) && std::fabs(product) <= static_cast<double>(std::numeric_limits<float>::max())
                  ? static_cast<float>(product)
                  : std::numeric_limits<float>::infinity();
    };
    if (hasOpen) scaled(row.open, kOpen);
    scaled(row.high, kHigh);
    scaled(row.low, kLow);
    scaled(row.close, kClose);
    // This catches an infinite open or high, and a low that underflowed to 0 or is NaN.
    if (!(std::isfinite(row.high) && std::isfinite(row.open) && row.low > 0)) {
      error = "column Adj Close: " + Quoted(text[kAdjClose]) +
                     " scales the prices out of the range of a 4-byte real";
      return Status::Failure(error);
    }
    // Scaling rounds: keep the bar whole.
    if (hasOpen) row.open = std::clamp(row.open, row.low, row.high);
    row.close = std::clamp(row.close, row.low, row.high);
  }
  return Status();
}

}  // namespace zelvora::importer
