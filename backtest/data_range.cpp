// Data sets through the data-set formats, and the range of records.
#include "backtest/data_range.h"

#include "formats/data_set.h"
#include "formats/data_set_format.h"
#include "formats/stored_dates.h"
#include "platform/directory_change.h"
#include "platform/file_io.h"
#include "platform/files.h"
#include "platform/text_items.h"

namespace zelvora::backtest {

bool LoadPriceHistory(const std::string& directory, const std::string& name,
                      PriceHistory& history, std::string& error) {
  // Under the shared lock, a commit of zelvora-import is not half done while
  // the header and record files are read.
  const formats::DataSetOutcome got = [&] {
    SharedDirectoryLock hold(directory);
    return formats::ReadDataSet(directory, name);
  }();
  if (!got.error.empty()) {
    error = name + ": " + got.error;
    return false;
  }
  history = PriceHistory{};
  history.name = name;
  if (got.set.records.empty()) {
    error = name + ": the data set holds no records";
    return false;
  }
  history.first = got.set.records.front().number;
  for (const formats::DataRecord& r : got.set.records) {
    history.closes.push_back(r.close);
    history.storedDates.push_back(r.storedDate);
    history.dates.push_back(r.date);
  }
  return true;
}

namespace {


}  // namespace

bool ResolveRange(const PriceHistory& history, const RangeRequest& request, std::int32_t& from,
                  std::int32_t& to, std::string& error) {
  const std::string& name = history.name;
  from = request.from.value_or(history.first);
  to = request.to.value_or(history.last());
  if (request.since != 0) {
    from = history.last() + 1;
    for (std::int32_t r = history.first; r <= history.last(); ++r) {
      if (history.Date(r) >= request.since) {
        from = r;
        break;
      }
    }
    if (from > history.last()) {
      error = name + ": no record on or after " + formats::IsoDateText(request.since) + "; the last is " +
              formats::IsoDateText(history.Date(history.last()));
      return false;
    }
  }
  if (request.until != 0) {
    to = history.first - 1;
    for (std::int32_t r = history.last(); r >= history.first; --r) {
      if (history.Date(r) <= request.until) {
        to = r;
        break;
      }
    }
    if (to < history.first) {
      error = name + ": no record on or before " + formats::IsoDateText(request.until) + "; the first is " +
              formats::IsoDateText(history.Date(history.first));
      return false;
    }
  }
  const std::string records = "records " + std::to_string(history.first) + " to " +
                              std::to_string(history.last());
  if (from < history.first || from > history.last()) {
    error = name + ": the range starts at record " + std::to_string(from) + ", outside " + records;
    return false;
  }
  if (to < history.first || to > history.last()) {
    error = name + ": the range ends at record " + std::to_string(to) + ", outside " + records;
    return false;
  }
  if (to <= from) {
    error = name + ": the range " + std::to_string(from) + " to " + std::to_string(to) +
            " steps no day; the last record must come after the first";
    return false;
  }
  return true;
}

bool ParseIsoDate(const std::string& text, std::int32_t& yyyymmdd) {
  return formats::ParseIsoDate(text, yyyymmdd);
}

bool DefaultDataDirectory(std::string& directory) {
  const Result<std::string> text = ReadWholeFile("DEFAULT.PTH", formats::kLargestTextFile);
  if (!text.ok()) return false;
  TextItemCursor at;
  directory = DataFileName(NextTextItem(text.value(), at), "");  // data\ names data/, as in the program
  return true;
}

}  // namespace zelvora::backtest
