// Fuzzes the CSV reader of zelvora-import and the record files it writes:
// any input is read or refused with a message, and whatever is read makes a
// data set that reads back with the same count, dates and extremes.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "import/data_set_files.h"
#include "import/price_csv.h"

using namespace zelvora::importer;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (bool needOpen : {false, true}) {
    CsvOptions options;
    options.needOpen = needOpen;
    options.clamp = text.size() % 2 == 0;
    options.adjusted = text.size() % 3 == 0;
    CsvOutcome csv = ReadPriceCsv(text, "fuzz.csv", options);
    if (!csv.ok()) {
      Check(csv.table.rows.empty() && csv.errors.size() <= 11);
      for (const std::string& e : csv.errors) Check(e.rfind("fuzz.csv", 0) == 0);
      continue;
    }
    const auto& rows = csv.table.rows;
    Check(!rows.empty() && rows.size() <= static_cast<size_t>(kMaxRecords));
    Check(!needOpen || csv.table.hasOpen);
    float lowest = rows[0].low, highest = rows[0].high;
    for (size_t i = 0; i < rows.size(); ++i) {
      const PriceRow& r = rows[i];
      Check(i == 0 || rows[i - 1].date < r.date);
      int32_t again = 0;
      Check(ParseDate(FormatIsoDate(r.date), again) == DateKind::kDate && again == r.date);
      Check(r.high >= r.low && r.low > 0 && r.close > 0 && std::isfinite(r.high));
      Check(r.close >= r.low && r.close <= r.high);
      Check(!csv.table.hasOpen || (r.open >= r.low && r.open <= r.high));
      Check(ShortDate(r.date) != ShortDate(rows[0].date) || i == 0);
      Check(!csv.table.hasOpen || r.open > 0);
      Check(r.volume >= 0 && r.openInterest >= 0);
      lowest = std::fmin(lowest, r.low);
      highest = std::fmax(highest, r.high);
    }
    for (int fields : {4, 5, 7}) {
      std::istringstream in(EncodeRecordFile(rows, fields));
      RecordSummary s = SummarizeRecordFile(in, static_cast<float>(fields));
      Check(s.problems.empty());
      Check(s.count == static_cast<int>(rows.size()) && s.scanned == s.count);
      Check(s.firstDate == static_cast<float>(ShortDate(rows.front().date)));
      Check(s.lastDate == static_cast<float>(ShortDate(rows.back().date)));
      Check(s.lowest == lowest && s.highest == highest);
    }
  }
  return 0;
}
