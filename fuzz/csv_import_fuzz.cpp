// Fuzzes the CSV reader of zelvora-import and the record files it writes:
// any input is read or refused with a message, and whatever is read makes a
// data set that reads back with the same count, dates and extremes.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "formats/data_set.h"
#include "import/check_stored_form.h"
#include "import/data_set_files.h"
#include "import/price_csv.h"

using namespace zelvora::importer;
namespace formats = zelvora::formats;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (bool needOpen : {false, true}) {
    CsvOptions options;
    options.needOpen = needOpen;
    options.clamp = text.size() % 2 == 0;
    options.adjusted = text.size() % 3 == 0;
    // The file's conventions given now and then, else decided by the file.
    options.dateOrder = static_cast<DateOrder>(text.size() / 2 % 4);
    options.decimal = static_cast<DecimalMark>(text.size() / 8 % 3);
    CsvOutcome csv = ReadPriceCsv(text, "fuzz.csv", options);
    if (!csv.ok()) {
      Check(csv.table.rows.empty() && csv.errors.size() <= 11);
      for (const std::string& e : csv.errors) Check(e.rfind("fuzz.csv", 0) == 0);
      continue;
    }
    const auto& rows = csv.table.rows;
    Check(!rows.empty() && rows.size() <= static_cast<size_t>(formats::kMostRecords));
    // What the stored form cannot give back is refused before it is written.
    if (!CheckStoredForm(rows, "fuzz.csv").ok()) continue;
    Check(!needOpen || csv.table.hasOpen);
    float lowest = rows[0].low, highest = rows[0].high;
    for (size_t i = 0; i < rows.size(); ++i) {
      const PriceRow& r = rows[i];
      Check(i == 0 || rows[i - 1].date < r.date);
      int32_t again = 0;
      Check(ParseDate(formats::IsoDateText(r.date), again) == DateKind::kDate && again == r.date);
      Check(r.high >= r.low && r.low > 0 && r.close > 0 && std::isfinite(r.high));
      Check(r.close >= r.low && r.close <= r.high);
      Check(!csv.table.hasOpen || (r.open >= r.low && r.open <= r.high));
      Check(formats::StoredDateOf(r.date) != formats::StoredDateOf(rows[0].date) || i == 0);
      Check(!csv.table.hasOpen || r.open > 0);
      Check(r.volume >= 0 && r.openInterest >= 0);
      lowest = std::fmin(lowest, r.low);
      highest = std::fmax(highest, r.high);
    }
    // What is written reads back through the one record-file reader: the
    // same count, stored dates and extremes, and the same calendar dates
    // whenever the first year lies where the century rule puts it.
    const int firstYear = rows.front().date / 10000;
    const bool centuryReadsBack = firstYear >= 1969 && firstYear <= 2068;
    for (int fields : {4, 5, 7}) {
      std::istringstream in(EncodeRecordFile(rows, fields));
      const formats::DataSetOutcome back = formats::ReadRecordFile(in, "fuzz.ndx", static_cast<float>(fields));
      // Out of the rule's range, a 29 February can read back in a year without one.
      Check(!centuryReadsBack || back.problems.empty());
      Check(back.set.count == static_cast<int>(rows.size()) && back.set.records.size() == rows.size());
      float low = back.set.records[0].low, high = back.set.records[0].high;
      for (size_t i = 0; i < rows.size(); ++i) {
        const formats::DataRecord& r = back.set.records[i];
        Check(r.storedDate == static_cast<float>(formats::StoredDateOf(rows[i].date)));
        Check(!centuryReadsBack || r.date == rows[i].date);
        Check(r.close == rows[i].close && (fields != 7 || r.open == rows[i].open));
        low = std::fmin(low, r.low);
        high = std::fmax(high, r.high);
      }
      Check(low == lowest && high == highest);
    }
  }
  return 0;
}
