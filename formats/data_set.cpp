// Reads a data set's header and record files, checks them, and gives each
// record its number, its dated fields and its date with the century.
#include "formats/data_set.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "formats/data_set_format.h"
#include "formats/stored_dates.h"
#include "platform/directory_change.h"
#include "platform/file_io.h"

namespace zelvora::formats {
namespace {

// Why a record file with `fields` per record cannot be read at all, or "".
std::string FieldsProblem(float fields) {
  // A record length outside 1 to 32767 bytes is reported before the missing close, so a header
  // with both faults names only the length.
  if (RecordLength(fields) == 0) {
    return "fields per record " + StoredRealText(fields) + " gives no record length from 1 to 32767 bytes";
  }
  if (!HoldsClose(fields)) return "fields per record " + StoredRealText(fields) + " is below 4, so a record holds no close";
  return "";
}

// The stored date of the last record before `i` that holds one.
float PreviousDate(const std::vector<DataRecord>& records, std::size_t i) {
  // The post-decrement walks from i-1 down to 0; when no earlier record holds a stored date
  // (always so for i = 0), 0 is returned.
  while (i-- > 0) {
    if (IsStoredDate(records[i].storedDate)) return records[i].storedDate;
  }
  return 0;
}

// Gives the records their dates by the century rule, and reports the first
// record that holds no finite price, no date, or a date out of order.
void DateRecords(const std::string& path, DataSetOutcome& out) {
  DataSet& set = out.set;
  // All stored dates go to ReadStoredDates at once because it picks centuries over the whole
  // sequence; dates.dates is then indexed in step with set.records.
  std::vector<float> stored;
  stored.reserve(set.records.size());
  for (const DataRecord& r : set.records) stored.push_back(r.storedDate);
  const StoredDates dates = ReadStoredDates(stored);
  // Each kind of fault is reported only for the first record that shows it, so a badly damaged
  // file yields at most one value problem and one date problem.
  bool reportedValue = false, reportedDate = false;
  std::int32_t previousDate = 0;
  for (std::size_t i = 0; i < set.records.size(); ++i) {
    DataRecord& r = set.records[i];
    r.date = dates.dates[i];
    const std::string where = "record " + std::to_string(r.number);
    if (!reportedValue && !(std::isfinite(r.open) && std::isfinite(r.high) && std::isfinite(r.low) &&
                            std::isfinite(r.close) && std::isfinite(r.storedDate))) {
      reportedValue = true;
      out.problems.push_back(path + ": " + where + " holds a value that is not a finite number");
    }
    // After one date fault the remaining records still get their dates but are no longer checked.
    if (reportedDate) continue;
    // The step back flagged by ReadStoredDates is tested first, so such a record is reported as
    // out of order and not as a repeat or a missing date.
    if (static_cast<std::ptrdiff_t>(i) == dates.steppedBack) {
      reportedDate = true;
      out.problems.push_back(path + ": " + where + " is out of order: its date " + StoredDateText(r.storedDate) +
                             " steps back from " + StoredDateText(PreviousDate(set.records, i)) +
                             " before it, so the data set is damaged; import it again");
    } else if (r.date == 0) {
      reportedDate = true;
      out.problems.push_back(path + ": " + where + ": " + StoredDateText(r.storedDate) + " is no YYMMDD date");
    } else if (r.date <= previousDate) {
      reportedDate = true;
      out.problems.push_back(path + ": " + where + " repeats the date " + IsoDateText(r.date) +
                             " of the record before");
    }
    // Records with no date leave previousDate as it was, so dates 19990105, none, 19990104 compare
    // the third against 19990105.
    if (r.date != 0) previousDate = r.date;
  }
}

// `size` is the file's byte count; problems are collected and reading goes on, so one call can
// report several faults.
void ReadRecords(std::istream& in, std::int64_t size, const std::string& path, DataSetOutcome& out) {
  DataSet& set = out.set;
  auto problem = [&](const std::string& what) { out.problems.push_back(path + ": " + what); };
  const float fields = set.fieldsPerRecord;
  const std::int32_t length = RecordLength(fields);
  if (size < 2) return problem("the record file holds no count (it is empty)");
  std::string record(static_cast<std::size_t>(length), '\0');
  // Record 1 is read up to the file size only; a shorter file leaves the rest of the buffer zero,
  // and GetCount needs just its first 2 bytes.
  in.read(record.data(), std::min<std::int64_t>(size, length));
  set.count = GetCount(record);
  // The first whole record holds the count, so it is not counted: with size 100 and length 28,
  // 100/28 = 3 records, 2 of them data, and the 16 left over are reported below.
  set.recordsInFile = size / length > 0 ? size / length - 1 : 0;
  if (size % length != 0) {
    problem("the file size " + std::to_string(size) + " is not a whole number of " +
            std::to_string(length) + "-byte records");
  }
  if (set.count == 0) problem("the count is 0, so the program refuses this data set");
  if (set.count < 0) problem("the count " + std::to_string(set.count) + " is negative");
  if (set.count > set.recordsInFile) {
    problem("the count is " + std::to_string(set.count) + " but the file holds only " +
            std::to_string(set.recordsInFile) + (set.recordsInFile == 1 ? " data record" : " data records"));
  }
  // The count is clamped to 0..recordsInFile: a count of -3 scans nothing, a count of 10 with 2
  // records in the file scans 2.
  const std::int64_t scan = std::max<std::int64_t>(0, std::min<std::int64_t>(set.count, set.recordsInFile));
  const FieldLayout layout = LayoutOf(fields);
  // F is rounded down by the cast but limited to the fields that fit whole in one record.
  const auto whole = static_cast<std::size_t>(std::min<std::int32_t>(length / 4, static_cast<std::int32_t>(fields)));
  set.records.reserve(static_cast<std::size_t>(scan));
  for (std::int64_t i = 0; i < scan; ++i) {
    if (!in.read(record.data(), length)) {
      problem("the record file could not be read");
      break;
    }
    DataRecord r;
    // Data records are numbered from 2 because record 1 holds the count.
    r.number = static_cast<std::int32_t>(i + 2);
    r.fields.resize(whole);
    for (std::size_t k = 0; k < whole; ++k) r.fields[k] = LoadLeFloat(record, 4 * k);
    // Layout indices are 1-based with 0 meaning absent: index 1 reads bytes 0 to 3, index 0 gives
    // 0.
    auto field = [&](int k) { return k > 0 ? LoadLeFloat(record, 4 * static_cast<std::size_t>(k - 1)) : 0.0f; };
    r.storedDate = field(layout.date);
    r.open = field(layout.open);
    r.high = field(layout.high);
    r.low = field(layout.low);
    r.close = field(layout.close);
    set.records.push_back(std::move(r));
  }
  // Dates are checked even after a read failure, over the records read so far.
  DateRecords(path, out);
}

void ReadRecordPath(const std::string& path, DataSetOutcome& out) {
  // The header's F is checked before any file is touched, so an unusable F never opens the record
  // file.
  if (std::string why = FieldsProblem(out.set.fieldsPerRecord); !why.empty()) {
    out.problems.push_back(path + ": " + why);
    return;
  }
  const Result<std::string> committed = CommittedPathOf(path);
  if (!committed.ok()) {
    out.problems.push_back(committed.message());
    return;
  }
  std::string file = committed.value();
  struct stat info {};
  // A writer that holds the lock may have just renamed the new file into
  // place: then the file itself holds the committed content.
  if (::stat(file.c_str(), &info) != 0 && errno == ENOENT && file != path) file = path;
  // errno here comes from the second stat, on whichever file was settled on above.
  if (::stat(file.c_str(), &info) != 0) {
    out.problems.push_back(path + ": cannot open: " + std::strerror(errno));
  } else if (!S_ISREG(info.st_mode)) {
    out.problems.push_back(path + ": not a regular file");
  } else if (std::ifstream in(file, std::ios::binary); !in) {
    out.problems.push_back(path + ": cannot open: " + std::strerror(errno));
  } else {
    // The size from stat lets ReadRecords check for a whole number of records.
    ReadRecords(in, static_cast<std::int64_t>(info.st_size), path, out);
  }
}

// The content of a small file of a data directory as committed.
Result<std::string> ReadCommittedText(const std::string& path) {
  Result<std::string> committed = CommittedPathOf(path);
  if (!committed.ok()) return committed.status();
  Result<std::string> text = ReadWholeFile(committed.value(), kLargestTextFile);
  // The fallback to `path` is taken only when the committed file is missing and differs from
  // `path`; other errors are returned as they are.
  if (!text.ok() && text.status().systemError() == ENOENT && committed.value() != path) {
    return ReadWholeFile(path, kLargestTextFile);  // renamed into place meanwhile
  }
  return text;
}

// No problems give "", two give "a; b".
std::string JoinProblems(const std::vector<std::string>& problems) {
  std::string text;
  for (const std::string& p : problems) text += (text.empty() ? "" : "; ") + p;
  return text;
}

}  // namespace

DataSetOutcome ReadRecordFile(std::istream& in, const std::string& fileName, float fieldsPerRecord) {
  DataSetOutcome out;
  out.set.fieldsPerRecord = fieldsPerRecord;
  if (std::string why = FieldsProblem(fieldsPerRecord); !why.empty()) {
    out.problems.push_back(fileName + ": " + why);
  } else {
    // The size is found by seeking to the end; a stream that fails here gives size 0, which
    // ReadRecords reports as an empty file.
    in.seekg(0, std::ios::end);
    const std::int64_t size = in ? static_cast<std::int64_t>(in.tellg()) : 0;
    in.seekg(0);
    ReadRecords(in, size, fileName, out);
  }
  out.error = JoinProblems(out.problems);
  return out;
}

DataSetOutcome ReadDataSet(const std::string& directory, const std::string& name) {
  DataSetOutcome out;
  out.set.name = name;
  const std::string hdrPath = JoinPath(directory, HeaderFileName(name));
  const Result<std::string> header = ReadCommittedText(hdrPath);
  // When the header cannot be read, `fields` carries the header's status so both Results are
  // defined; only the header's message is reported then.
  const Result<float> fields = header.ok() ? ParseHeaderFile(header.value()) : Result<float>(header.status());
  if (!header.ok()) {
    out.problems.push_back(header.message());
  } else if (!fields.ok()) {
    out.problems.push_back(hdrPath + ":1: " + fields.message());
  } else {
    out.set.fieldsPerRecord = fields.value();
    // The record file is read only when the header gave a number.
    ReadRecordPath(JoinPath(directory, RecordFileName(name)), out);
  }
  out.error = JoinProblems(out.problems);
  return out;
}

Result<std::vector<std::string>> ReadDataSetNames(const std::string& directory) {
  const std::string path = JoinPath(directory, kDirectoryFile);
  const Result<std::string> text = ReadCommittedText(path);
  if (!text.ok()) return text.status();
  Result<Directory> parsed = ParseDirectory(text.value(), path);
  if (!parsed.ok()) return parsed.status();
  // Only the listed names are returned; items past the count are dropped.
  return std::move(parsed.value().names);
}

}  // namespace zelvora::formats
