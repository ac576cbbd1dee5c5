// The two limits of the stored dates, with messages that say what to do.
#include "import/check_stored_form.h"

#include <algorithm>

#include "formats/stored_dates.h"
#include "platform/assert.h"

namespace zelvora::importer {
namespace {

std::string At(const PriceRow& row) { return formats::IsoDateText(row.date) + " (line " + std::to_string(row.line) + ")"; }

}  // namespace

Status CheckStoredForm(const std::vector<PriceRow>& rows, const std::string& file) {
  ZELVORA_ASSERT(!rows.empty());
  // The rows must be sorted, since the newest date is taken from back() and the oldest from
  // front().
  ZELVORA_ASSERT(std::is_sorted(rows.begin(), rows.end(),
                                [](const PriceRow& a, const PriceRow& b) { return a.date < b.date; }));
  const PriceRow& newest = rows.back();
  // For example, 20240315 / 10000 gives the year 2024.
  const std::int32_t year = newest.date / 10000;
  if (year < formats::kNewestYearFrom || year > formats::kNewestYearTo) {
    return Status::Failure(
        file + ": the newest date is " + At(newest) +
        ", outside 1969-2068: a data set stores two-digit years and every tool reads its newest record in"
        " 1969-2068, so these dates would read back in another century. Only a history that ends in"
        " 1969-2068 can be stored (--since DATE, which imports the rows from DATE on, cannot change its end)");
  }
  // For example, 20240315 - 19240315 = 1000000 is refused, while 19240316 gives 999999 and passes.
  if (newest.date - rows.front().date < formats::kCenturySpan) return Status();
  const PriceRow* keep = &newest;  // the oldest row less than 100 years before the newest
  // Because the rows are sorted, the first row within the span is the oldest one that can be kept.
  // The newest row itself always qualifies, since its difference is 0.
  for (const PriceRow& row : rows) {
    if (newest.date - row.date < formats::kCenturySpan) {
      keep = &row;
      break;
    }
  }
  const std::string since = formats::IsoDateText(keep->date);
  return Status::Failure(file + ": the dates run from " + At(rows.front()) + " to " + At(newest) +
                         ", 100 years or more: a data set stores two-digit years, so it holds less than 100 years."
                         " Import the rows from " + since + " on with --since " + since + ", or from a later date");
}

}  // namespace zelvora::importer
