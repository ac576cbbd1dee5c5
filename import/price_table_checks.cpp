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

// Instants late in the UTC day. A Unix time or a stamp gives the day it
// shows, but a session that opens in the evening UTC (the currency market at
// 21:00 or 22:00, Sydney and Wellington) trades on the next day where it is:
// the user is told, so as to look at the dates stored. The day's last
// minute (23:59, 23:59:59) stamps its end, and is not told.
void WarnEveningInstants(const std::vector<ReadRow>& rows, FileReport& report) {
  constexpr int32_t kEvening = 20 * 3600, kLastMinute = 23 * 3600 + 59 * 60;
  LineTally evening;
  for (const ReadRow& r : rows) {
    if (r.instant && r.seconds >= kEvening && r.seconds < kLastMinute) evening.Add(r.row.line);
  }
  if (evening.total == 0) return;
  report.Warn(Counted(static_cast<long long>(evening.total), "row is", "rows are") +
              " stamped at 20:00 or later and dated by the day of the stamp, " + evening.List() +
              "; a session that opens then (the currency market, Sydney, Wellington) trades on the next day:"
              " check the dates with --dates");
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
  WarnEveningInstants(rows, report);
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
