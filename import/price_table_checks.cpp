#include "import/price_table_checks.h"

#include <algorithm>

#include "formats/stored_dates.h"

namespace zelvora::importer {
namespace {

constexpr const char* kIntraday = "intraday rows are not supported: Zelvora charts one row a day";

// A daily file stamps its rows with no time, with one time of day on every
// row (16:00:00 on each, as a spreadsheet's price function does), or with
// instants (Unix times, times with a zone), whose time of day may move
// with daylight saving time. Returns the line that shows it intraday, or 0.
int IntradayLine(const std::vector<ReadRow>& rows) {
  const ReadRow* first = nullptr;
  for (const ReadRow& r : rows) {
    if (r.seconds < 0 || r.instant) continue;
    if (!first) {
      first = &r;
    } else if (r.seconds != first->seconds) {
      return std::max(r.row.line, first->row.line);
    }
  }
  // One row at another time than midnight shows nothing of the file's days.
  if (first && first->seconds != 0 && rows.size() == 1) return first->row.line;
  return 0;
}

bool SameText(const ReadRow& a, const ReadRow& b) { return a.raw && b.raw && a.raw->text == b.raw->text; }

}  // namespace

void CheckPriceTable(std::vector<ReadRow>& rows, FileReport& report) {
  if (const int line = IntradayLine(rows); line > 0) return report.Refuse(line, kIntraday);
  std::stable_sort(rows.begin(), rows.end(), [](const ReadRow& a, const ReadRow& b) { return a.row.date < b.row.date; });
  LineTally repeated;
  std::vector<ReadRow> kept;
  kept.reserve(rows.size());
  for (ReadRow& r : rows) {
    if (!kept.empty() && kept.back().row.date == r.row.date) {
      const ReadRow& before = kept.back();
      const int first = std::min(before.row.line, r.row.line), second = std::max(before.row.line, r.row.line);
      if (SameText(before, r)) {
        repeated.Add(second);
        continue;
      }
      if (before.seconds != r.seconds) return report.Refuse(second, kIntraday);
      report.Bad(second, "date " + formats::IsoDateText(r.row.date) + " repeats the date of line " +
                             std::to_string(first) + " with other prices");
      continue;
    }
    kept.push_back(r);
  }
  rows.swap(kept);
  if (report.Refused()) return;
  if (repeated.total > 0) {
    report.Warn("left out " + Counted(static_cast<long long>(repeated.total), "row that repeats", "rows that repeat") +
                " another row exactly, " + repeated.List());
  }

  if (rows.size() < 2) {
    report.Warn("only " + Counted(static_cast<long long>(rows.size()), "row", "rows") +
                ": the program needs at least 2 records to chart");
  }
}

}  // namespace zelvora::importer
