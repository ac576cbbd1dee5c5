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

Result<PriceHistory> LoadPriceHistory(const std::string& directory, const std::string& name) {
  // Under the shared lock, a commit of zelvora-import is not half done while
  // the header and record files are read.
  const formats::DataSetOutcome got = [&] {
    SharedDirectoryLock hold(directory);
    return formats::ReadDataSet(directory, name);
  }();
  if (!got.error.empty()) return Status::Failure(name + ": " + got.error);
  if (got.set.records.empty()) return Status::Failure(name + ": the data set holds no records");
  PriceHistory history;
  history.name = name;
  history.first = got.set.records.front().number;
  for (const formats::DataRecord& r : got.set.records) {
    history.closes.push_back(r.close);
    history.storedDates.push_back(r.storedDate);
    history.dates.push_back(r.date);
  }
  return history;
}

namespace {

// The first record on or after `since`, past the last when there is none.
std::int32_t FirstOnOrAfter(const PriceHistory& history, std::int32_t since) {
  for (std::int32_t r = history.first; r <= history.last(); ++r) {
    if (history.Date(r) >= since) return r;
  }
  return history.last() + 1;
}

// The last record on or before `until`, before the first when there is none.
std::int32_t LastOnOrBefore(const PriceHistory& history, std::int32_t until) {
  for (std::int32_t r = history.last(); r >= history.first; --r) {
    if (history.Date(r) <= until) return r;
  }
  return history.first - 1;
}

}  // namespace

Result<RecordRange> ResolveRange(const PriceHistory& history, const RangeRequest& request) {
  const std::string& name = history.name;
  std::int32_t from = request.from.value_or(history.first);
  std::int32_t to = request.to.value_or(history.last());
  if (request.since != 0) {
    from = FirstOnOrAfter(history, request.since);
    if (from > history.last()) {
      return Status::Failure(name + ": no record on or after " + formats::IsoDateText(request.since) +
                             "; the last is " + formats::IsoDateText(history.Date(history.last())));
    }
  }
  if (request.until != 0) {
    to = LastOnOrBefore(history, request.until);
    if (to < history.first) {
      return Status::Failure(name + ": no record on or before " + formats::IsoDateText(request.until) +
                             "; the first is " + formats::IsoDateText(history.Date(history.first)));
    }
  }
  const std::string records = "records " + std::to_string(history.first) + " to " +
                              std::to_string(history.last());
  if (from < history.first || from > history.last()) {
    return Status::Failure(name + ": the range starts at record " + std::to_string(from) + ", outside " + records);
  }
  if (to < history.first || to > history.last()) {
    return Status::Failure(name + ": the range ends at record " + std::to_string(to) + ", outside " + records);
  }
  if (to <= from) {
    return Status::Failure(name + ": the range " + std::to_string(from) + " to " + std::to_string(to) +
                           " steps no day; the last record must come after the first");
  }
  return RecordRange{from, to};
}

bool DefaultDataDirectory(std::string& directory) {
  const Result<std::string> text = ReadWholeFile("DEFAULT.PTH", formats::kLargestTextFile);
  if (!text.ok()) return false;
  TextItemCursor at;
  directory = DataFileName(NextTextItem(text.value(), at), "");  // data\ names data/, as in the program
  return true;
}

}  // namespace zelvora::backtest
