// Reads the file, then under the lock the data set; compares where they
// overlap, appends the rest.
#include "import/update_data_set.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "formats/data_set.h"
#include "formats/data_set_format.h"
#include "formats/stored_dates.h"
#include "import/command_messages.h"
#include "import/check_stored_form.h"
#include "import/commit_data_sets.h"
#include "import/data_directory.h"
#include "import/data_set_files.h"
#include "import/file_transaction.h"
#include "import/read_price_files.h"
#include "platform/file_io.h"

namespace zelvora::importer {
namespace {

// The fields of a row as a record with `fields` reals stores them.
std::vector<float> StoredFields(const PriceRow& row, int fields) {
  const std::string bytes = EncodeRecordFile({row}, fields);
  std::vector<float> values;
  for (int k = 0; k < fields; ++k) values.push_back(LoadLeFloat(bytes, 4 * static_cast<size_t>(fields + k)));
  return values;
}

const char* FieldName(int fields, std::size_t k) {
  static const char* const kSeven[] = {"date", "open", "high", "low", "close", "volume", "open interest"};
  static const char* const kOther[] = {"date", "high", "low", "close", "volume"};
  return fields == 7 ? kSeven[k] : kOther[k];
}

std::string Real(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
  return text;
}

struct Update {
  const formats::DataSet* set = nullptr;
  int fields = 0;
  std::vector<PriceRow> added;  // the rows after the set's last date
  int agreed = 0;               // rows of the file found in the set, alike
  bool countDiffers = false;    // the first difference is a volume or open interest
};

// Compares the rows of `in` that fall within the data set's dates with its
// records; fills `update` when they agree, else fails with the first
// difference.
Status CompareOverlap(const PriceInput& in, Update& update) {
  const std::vector<formats::DataRecord>& records = update.set->records;
  const std::vector<PriceRow>& rows = in.csv.table.rows;
  update.agreed = 0;
  const std::int32_t last = records.back().date;
  const std::int32_t from = std::max(records.front().date, rows.front().date);
  std::size_t r = 0, k = 0;
  while (r < records.size() && records[r].date < from) ++r;
  while (k < rows.size() && rows[k].date < from) ++k;
  const std::string where = in.Shown() + ":";
  for (; k < rows.size() && rows[k].date <= last; ++k) {
    const PriceRow& row = rows[k];
    const std::string line = where + std::to_string(row.line) + ": ";
    if (r >= records.size() || records[r].date > row.date) {
      return Status::Failure(line + formats::IsoDateText(row.date) + " is not in the data set, which runs on to " +
                             formats::IsoDateText(last));
    }
    if (records[r].date < row.date) {
      return Status::Failure(where + " the data set's record " + std::to_string(records[r].number) + " (" +
                             formats::IsoDateText(records[r].date) + ") is not in the file");
    }
    const std::vector<float> stored = StoredFields(row, update.fields);
    for (std::size_t f = 0; f < stored.size(); ++f) {
      if (!(stored[f] == records[r].fields[f])) {
        update.countDiffers = f >= (update.fields == 7 ? 5u : 4u);
        return Status::Failure(line + formats::IsoDateText(row.date) + " differs from record " +
                               std::to_string(records[r].number) + ": " + FieldName(update.fields, f) + " " +
                               Real(stored[f]) + " in the file, " + Real(records[r].fields[f]) + " stored");
      }
    }
    ++update.agreed;
    ++r;
  }
  if (r < records.size() && k < rows.size()) {
    return Status::Failure(where + " the data set's record " + std::to_string(records[r].number) + " (" +
                           formats::IsoDateText(records[r].date) + ") is not in the file");
  }
  update.added.assign(rows.begin() + static_cast<std::ptrdiff_t>(k), rows.end());
  return Status();
}

// Fails at a column the data set stores with values and the file does not
// have: without it every row would differ, or the added rows hold 0.
Status CheckNoColumnMissing(const PriceInput& in, const Update& update) {
  const std::string& name = update.set->name;
  const std::string fields = " (" + std::to_string(update.fields) + " fields per record)";
  if (update.fields == 7 && !in.csv.table.hasOpen) {
    return Status::Failure(in.Shown() + " has no Open column, and " + name + " stores opens" + fields);
  }
  struct Count {
    bool inFile;
    int field;  // its place in a record, from 0
    const char* column;
    const char* what;
  };
  const Count counts[] = {{in.csv.table.hasVolume, update.fields == 7 ? 5 : 4, "Volume", "volumes"},
                          {in.csv.table.hasOpenInterest, 6, "OpenInterest", "open interest"}};
  for (const Count& c : counts) {
    if (c.inFile || c.field >= update.fields) continue;
    for (const formats::DataRecord& r : update.set->records) {
      if (r.fields[static_cast<std::size_t>(c.field)] != 0.0f) {
        return Status::Failure(in.Shown() + " has no " + c.column + " column, and " + name + " stores " + c.what +
                               fields);
      }
    }
  }
  return Status();
}

// Fails when the data set cannot take the added rows.
Status CheckGrown(const Update& update) {
  const formats::DataSet& set = *update.set;
  const std::size_t total = set.records.size() + update.added.size();
  const std::string again = "; import the whole file again, with --since DATE to keep the newer part";
  if (total > static_cast<std::size_t>(formats::kMostRecords)) {
    return Status::Failure(set.name + " would hold " + std::to_string(total) + " records, more than " +
                           std::to_string(formats::kMostRecords) + again);
  }
  const std::int32_t newest = update.added.back().date;
  if (newest / 10000 > formats::kNewestYearTo) {
    return Status::Failure(set.name + ": the newest date " + formats::IsoDateText(newest) +
                           " lies after 2068, and a data set stores two-digit years read with the newest in 1969-2068");
  }
  if (newest - set.records.front().date >= formats::kCenturySpan) {
    return Status::Failure(set.name + " would run from " + formats::IsoDateText(set.records.front().date) + " to " +
                           formats::IsoDateText(newest) +
                           ", 100 years or more, and a data set stores two-digit years" + again);
  }
  return Status();
}

// The record file with the added rows after the set's records. The set's own
// bytes are kept as stored; only the count and the records after it change.
Result<std::string> GrownRecordFile(const std::string& directory, const Update& update) {
  const formats::DataSet& set = *update.set;
  const std::size_t length = 4 * static_cast<std::size_t>(update.fields);
  // The lock is held since the set was read, so the file has the size read then.
  const std::size_t size = (static_cast<std::size_t>(set.recordsInFile) + 1) * length;
  Result<std::string> read = ReadWholeFile(JoinPath(directory, formats::RecordFileName(set.name)), size);
  if (!read.ok()) return read.status();
  std::string bytes = std::move(read).value();
  bytes.resize((set.records.size() + 1) * length);
  bytes += EncodeRecordFile(update.added, update.fields).substr(length);
  StoreLe16(bytes, 0, static_cast<std::uint16_t>(set.records.size() + update.added.size()));
  return bytes;
}

// A file of at most this many bytes is kept whole, so that it can be read
// again under another reading of its dates or numbers: more than any daily
// history holds.
constexpr std::size_t kMostUpdateBytes = 64u << 20;

// The file's text, whole, or why it cannot be had.
Result<std::string> ReadInputText(const std::string& path) {
  File file(nullptr, &std::fclose);
  if (Status opened = OpenInput(path, file); !opened.ok()) return opened;
  Result<std::string> text = ReadRest(::fileno(file.get()), Shown(path), kMostUpdateBytes);
  if (!text.ok() && text.status().systemError() == 0) {
    return Status::Failure(Shown(path) + ": more than " + std::to_string(kMostUpdateBytes >> 20) +
                           " MiB; is this a file of daily prices?");
  }
  return text;
}

// Reads `text` as the file `in` under `csv`, checked against the stored form.
CsvOutcome ReadUpdateFile(const std::string& text, const PriceInput& in, const CsvOptions& csv) {
  CsvOutcome out = ReadPriceCsv(text, in.path == "-" ? "standard input" : in.path, csv);
  if (out.ok()) {
    if (Status storable = CheckStoredForm(out.table.rows, in.Shown()); !storable.ok()) {
      out.errors.push_back(storable.message());
    }
  }
  return out;
}

// A file that reads in more than one order of day and month, or with either
// decimal mark, is settled by the data set when exactly one of its readings
// agrees with the rows the set holds (at least one of them). Fills `in` and
// `update` with it and gives its option text ("--date-order dmy"); none when
// no reading or more than one agrees.
std::optional<std::string> SettleByTheSet(const std::string& text, const ImportOptions& options, PriceInput& in, Update& update) {
  std::vector<DateOrder> orders = {options.csv.dateOrder};
  if (in.csv.orderOpen) orders = {DateOrder::kDmy, DateOrder::kMdy, DateOrder::kYmd};
  std::vector<DecimalMark> marks = {options.csv.decimal};
  if (in.csv.markOpen) marks = {DecimalMark::kPoint, DecimalMark::kComma};
  int fits = 0;
  std::string settled;
  PriceInput chosen = in;
  Update chosenUpdate = update;
  for (DateOrder order : orders) {
    for (DecimalMark mark : marks) {
      CsvOptions csv = options.csv;
      csv.dateOrder = order;
      csv.decimal = mark;
      PriceInput trial = in;
      trial.csv = ReadUpdateFile(text, in, csv);
      Update tried = update;
      if (!trial.csv.ok() || !CompareOverlap(trial, tried).ok() || tried.agreed == 0) continue;
      ++fits;
      chosen = std::move(trial);
      chosenUpdate = tried;
      settled.clear();
      if (in.csv.orderOpen) {
        settled += std::string("--date-order ") + (order == DateOrder::kDmy ? "dmy" : order == DateOrder::kMdy ? "mdy" : "ymd");
      }
      if (in.csv.markOpen) {
        if (!settled.empty()) settled += " ";
        settled += std::string("--decimal ") + (mark == DecimalMark::kPoint ? "." : ",");
      }
    }
  }
  if (fits != 1) return std::nullopt;
  in = std::move(chosen);
  update = chosenUpdate;
  return settled;
}

// Under the lock: the data set read, compared, grown and committed. `text`
// is the file's, when it read more than one way.
int UpdateLocked(const ImportOptions& options, PriceInput& in, const std::string* text) {
  const std::string& directory = options.directory;
  const std::string& name = options.update;
  DirectoryLock lock;
  if (Status locked = LockAndRecover(directory, lock, false); !locked.ok()) return Failed(locked);
  const Result<formats::Directory> listed = ReadDirectory(directory);
  if (!listed.ok()) return Failed(listed.status());
  const std::vector<std::string>& names = listed.value().names;
  if (std::find(names.begin(), names.end(), name) == names.end()) {
    return Failed(JoinPath(directory, formats::kDirectoryFile) + " lists no data set " + name +
                  "; import " + in.Shown() + " without --update to make one");
  }
  const formats::DataSetOutcome got = formats::ReadDataSet(directory, name);
  if (!got.error.empty()) return Failed(got.error + "; import the whole file again");
  Update update;
  update.set = &got.set;
  update.fields = static_cast<int>(got.set.fieldsPerRecord);
  if (!formats::IsWrittenLayout(got.set.fieldsPerRecord)) {
    return Failed(name + " has " + Real(got.set.fieldsPerRecord) +
                  " fields per record, which zelvora-import does not write; import the whole file again");
  }
  if (text != nullptr) {
    const std::vector<std::string> refusals = in.csv.errors;
    const std::optional<std::string> settled = SettleByTheSet(*text, options, in, update);
    if (!settled) {
      for (const std::string& error : refusals) Say(error);
      return Failed("the rows " + name + " holds do not settle it either: nothing updated");
    }
    for (const std::string& warning : in.csv.warnings) Say("warning: " + warning);
    Say("note: " + in.Shown() + " read as " + *settled + ": its rows that " + name +
        " holds agree with it only so");
  }
  if (Status missing = CheckNoColumnMissing(in, update); !missing.ok()) return Failed(missing);
  if (Status difference = CompareOverlap(in, update); !difference.ok()) {
    return Failed(difference.message() + ". Nothing was changed: the file's history differs from " + name + "'s (" +
                  (update.countDiffers ? "its volumes were revised, or one of the two has none"
                                       : "a split or dividend re-adjusts it") +
                  "), so import the whole file again instead of --update");
  }
  if (update.added.empty()) {
    std::printf("%s: nothing to add: %s holds no row after %s, the data set's last date\n", name.c_str(),
                in.Shown().c_str(), formats::IsoDateText(got.set.records.back().date).c_str());
    return 0;
  }
  if (Status grows = CheckGrown(update); !grows.ok()) return Failed(grows);
  Result<std::string> grown = GrownRecordFile(directory, update);
  if (!grown.ok()) return Failed(grown.message());
  FileTransaction files(directory);
  files.Stage(formats::RecordFileName(name), std::move(grown).value());
  if (Status committed = files.Commit(); !committed.ok()) return Failed(committed);
  const std::int32_t first = got.set.records.back().number + 1;
  const std::int32_t end = first + static_cast<std::int32_t>(update.added.size()) - 1;
  std::printf("%s: %s added, %s to %s (records %d to %d), in %s; %s of the file agreed with the data set\n",
              name.c_str(), Counted(static_cast<long long>(update.added.size()), "record", "records").c_str(),
              formats::IsoDateText(update.added.front().date).c_str(), formats::IsoDateText(update.added.back().date).c_str(),
              first, end, RecordFilePath(directory, name).c_str(),
              Counted(update.agreed, "row", "rows").c_str());
  return 0;
}

}  // namespace

int UpdateDataSet(const ImportOptions& options) {
  if (Status named = CheckDataSetName(options.update); !named.ok()) {
    return Usage("--update " + Shown(options.update) + ": " + named.message());
  }
  if (Status finished = FinishInterruptedChange(options.directory); !finished.ok()) return Failed(finished);
  PriceInput in;
  in.path = options.files.front();
  in.name = options.update;
  const Result<std::string> read = ReadInputText(in.path);
  if (!read.ok()) return Failed(read.status());
  const std::string& text = read.value();
  in.csv = ReadUpdateFile(text, in, options.csv);
  // Read more than one way: the data set may settle it, under the lock.
  const bool open = !in.csv.ok() && (in.csv.orderOpen || in.csv.markOpen);
  if (!open) {
    for (const std::string& e : in.csv.errors) Say(e);
    for (const std::string& warning : in.csv.warnings) Say("warning: " + warning);
    if (!in.csv.ok()) return Failed("nothing updated");
  }
  return UpdateLocked(options, in, open ? &text : nullptr);
}

}  // namespace zelvora::importer
