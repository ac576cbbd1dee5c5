// A price file read as one whole: its header, its rows as written, then the
// file's conventions decided from all of them, then each row read and
// checked, then the table.
#include "import/price_csv.h"

#include "import/csv_fields.h"
#include "import/header_row.h"
#include "import/price_row_checks.h"
#include "import/price_table_checks.h"

namespace zelvora::importer {
namespace {

// Rows kept while the file is read, at most: more than any daily history
// holds (800 years of trading days), so that --since can cut a long one.
constexpr std::size_t kMostRows = 200000;

// No date or number is this long: a longer field is refused at once, so that
// the rows kept while the file is read stay small.
constexpr std::size_t kLongestField = 64;

// Keeps the fields of the columns read; false (and the row reported) when a
// field is too long to be a date or number.
bool KeepFields(const std::vector<Field>& fields, const HeaderRow& header, int line, RawRow& raw, FileReport& report) {
  raw.line = line;
  for (int c = 0; c < kColumnCount; ++c) {
    if (header.index[c] < 0) continue;
    const std::string_view text = Trim(fields[static_cast<std::size_t>(header.index[c])].text);
    if (text.size() > kLongestField) {
      report.Bad(line, std::string("column ") + kColumnNames[c] + ": \"" + ShownField(text) + "\" (" +
                           std::to_string(text.size()) + " bytes) is no date or number");
      return false;
    }
    raw.text[c] = std::string(text);
  }
  return true;
}

bool AllPricesNull(const RawRow& raw, const HeaderRow& header) {
  for (Column c : {kOpen, kHigh, kLow, kClose}) {
    if (header.index[c] >= 0 && !IsNullField(raw.text[c])) return false;
  }
  return true;
}

// A line that is no row of prices, as download pages put among them: a note
// of one field that is no date ("*Close price adjusted for splits."), or a
// dividend or split ("Jan 13, 2020<TAB>0.77 Dividend").
bool IsNote(const std::vector<Field>& fields) {
  if (fields.size() == 1) return ReadDateField(fields[0].text).form == DateField::kBad;
  const std::string last = Lower(Trim(fields.back().text));
  return last.ends_with("dividend") || last.ends_with("split") || last.ends_with("stock split");
}

void NoteEvidence(const RawRow& raw, const HeaderRow& header, DateOrderEvidence& dates, DecimalEvidence& numbers) {
  dates.Note(ReadDateField(raw.text[kDate]), raw.text[kDate], raw.line);
  for (Column c : {kOpen, kHigh, kLow, kClose, kAdjClose, kVolume, kOpenInterest}) {
    if (header.index[c] < 0) continue;
    numbers.Note(raw.text[c], c == kVolume || c == kOpenInterest ? NumberKind::kCount : NumberKind::kPrice, raw.line);
  }
}

// Every row as written, and what its dates and numbers allow.
struct RowsAsWritten {
  std::vector<RawRow> raws;
  DateOrderEvidence dates;
  DecimalEvidence numbers;
  LineTally skipped, notes;  // rows without prices; notes, dividends and splits
};

// The first pass: every line after the header split into its fields and
// kept as written. False when the file is refused (bad lines included).
bool ReadRowsAsWritten(NumberedLines& lines, const LineSource& in, const HeaderRow& header, FileReport& report,
                       RowsAsWritten& written) {
  std::vector<Field> fields;
  Status failed;
  for (;;) {
    Result<std::optional<NumberedLine>> got = lines.Next();
    if (!got.ok()) failed = got.status();
    if (!got.ok() || !got.value()) break;
    const std::string& line = got.value()->text;
    const int number = got.value()->number;
    if (Status split = SplitFields(line, header.sep, fields); !split.ok()) {
      report.Bad(number, split.message());
      continue;
    }
    DropTrailingEmptyFields(fields, header.named);
    if (fields.size() < header.named && IsNote(fields)) {
      written.notes.Add(number);
      continue;
    }
    if (fields.size() < header.named || fields.size() > header.fields) {
      const std::size_t expected = fields.size() < header.named ? header.named : header.fields;
      report.Bad(number, "the row has " + std::to_string(fields.size()) + " fields, the header " +
                             std::to_string(expected));
      continue;
    }
    RawRow raw;
    if (!KeepFields(fields, header, number, raw, report)) continue;
    // A row whose prices are all null or empty is a day without trading.
    if (AllPricesNull(raw, header)) {
      written.skipped.Add(number);
      continue;
    }
    if (written.raws.size() == kMostRows) {
      report.Refuse(number, "more than " + std::to_string(kMostRows) + " rows; is this a file of daily prices?");
      return false;
    }
    NoteEvidence(raw, header, written.dates, written.numbers);
    written.raws.push_back(std::move(raw));
  }
  if (!failed.ok()) {
    report.Refuse(lines.LinesRead(), failed.message());
  } else if (!in.ReadError().empty()) {
    report.Refuse(0, "cannot read: " + in.ReadError());
  } else if (in.BadUtf16()) {
    report.Refuse(0, std::string("the ") + in.Utf16Name() +
                         " text holds a code unit that does not decode (a lone surrogate or an odd last byte);"
                         " save the file again as UTF-8 or UTF-16");
  }
  return !report.Refused();
}

// The file's conventions, from all of its rows, or the options'. A file that
// settles neither its dates nor its numbers is told both options at once.
bool DecideConventions(const RowsAsWritten& written, const HeaderRow& header, const CsvOptions& options,
                       FileReport& report, RowRules& rules) {
  rules.order = written.dates.Decide(options.dateOrder, header.order);
  if (rules.order == DateOrder::kUnknown) report.Refuse(written.dates.Refusal(report));
  rules.mark = written.numbers.Decide(options.decimal);
  if (rules.mark == DecimalMark::kUnknown && written.numbers.TwoWays()) {
    report.Refuse(written.numbers.Refusal(report));
  }
  if (report.Refused()) return false;
  // Neither mark reads every number: the rows say which they cannot read.
  if (rules.mark == DecimalMark::kUnknown) rules.mark = written.numbers.Likelier();
  for (int c = 0; c < kColumnCount; ++c) rules.has[c] = header.index[c] >= 0;
  rules.adjusted = options.adjusted;
  rules.clamp = options.clamp;
  return true;
}

// What the second pass met beside the rows it read.
struct RowTally {
  LineTally badVolume, badOpenInterest;  // stored as 0
  int clamped = 0;
};

// The second pass: every row read under `rules`, those before `since` left
// out. False when the file is refused (bad rows included).
bool ReadEveryRow(const std::vector<RawRow>& raws, const RowRules& rules, std::int32_t since, FileReport& report,
                  std::vector<ReadRow>& rows, RowTally& tally) {
  rows.reserve(raws.size());
  for (const RawRow& raw : raws) {
    ReadRow row;
    RowNotes notes;
    const Status read = ReadPriceRow(raw, rules, row, notes);
    if (notes.badVolume) tally.badVolume.Add(raw.line);
    if (notes.badOpenInterest) tally.badOpenInterest.Add(raw.line);
    if (!read.ok()) {
      report.Bad(raw.line, read.message());
      continue;
    }
    tally.clamped += notes.clamped ? 1 : 0;
    if (row.row.date < since) continue;
    if (rows.size() == static_cast<std::size_t>(formats::kMostRecords)) {
      report.Refuse(raw.line, "more than " + std::to_string(formats::kMostRecords) + " rows; a data set holds at most " +
                                  std::to_string(formats::kMostRecords) +
                                  " records (--since DATE imports the rows from DATE on)");
      return false;
    }
    rows.push_back(row);
  }
  return !report.Refused();
}

// What the user should know although the file was read.
void WarnAboutTheRows(const RowsAsWritten& written, const RowTally& tally, const CsvOptions& options,
                      bool hasAdjClose, FileReport& report) {
  if (written.skipped.total > 0) {
    report.Warn("skipped " + Counted(static_cast<long long>(written.skipped.total), "row", "rows") +
                " without prices (null or empty), " + written.skipped.List());
  }
  if (written.notes.total > 0) {
    report.Warn("skipped " + Counted(static_cast<long long>(written.notes.total), "line", "lines") +
                " of notes, dividends or splits, " + written.notes.List());
  }
  const std::pair<const char*, const LineTally*> counts[] = {{"Volume", &tally.badVolume},
                                                            {"OpenInterest", &tally.badOpenInterest}};
  for (const auto& [column, bad] : counts) {
    if (bad->total == 0) continue;
    report.Warn(std::string("column ") + column + ": " +
                (bad->total == 1 ? "1 field that is" : std::to_string(bad->total) + " fields that are") +
                " no number or negative, stored as 0 (the chart does not use them), " + bad->List());
  }
  if (options.adjusted && !hasAdjClose) report.Warn("no Adj Close column, so --adjusted changes nothing");
  if (tally.clamped > 0) {
    report.Warn("--clamp pulled the open or close of " + Counted(tally.clamped, "row", "rows") +
                " into its low..high range");
  }
}

}  // namespace

Status ParseConventionOption(const std::string& option, const std::string& value, CsvOptions& options) {
  if (option == "--date-order") {
    const std::string v = Lower(value);
    options.dateOrder = v == "dmy" ? DateOrder::kDmy : v == "mdy" ? DateOrder::kMdy : v == "ymd" ? DateOrder::kYmd
                                                                                              : DateOrder::kUnknown;
    if (options.dateOrder == DateOrder::kUnknown) {
      return Status::Failure("--date-order takes dmy (day first), mdy (month first) or ymd (year first), not \"" +
                             ShownField(value) + "\"");
    }
    return Status();
  }
  options.decimal = value == "." ? DecimalMark::kPoint : value == "," ? DecimalMark::kComma : DecimalMark::kUnknown;
  if (options.decimal == DecimalMark::kUnknown) {
    return Status::Failure("--decimal takes . (1,234.56) or , (1.234,56), not \"" + ShownField(value) + "\"");
  }
  return Status();
}

CsvOutcome ReadPriceCsv(std::string_view text, const std::string& fileName, const CsvOptions& options) {
  TextLineSource in(text);
  return ReadPriceCsv(in, fileName, options);
}

CsvOutcome ReadPriceCsv(LineSource& in, const std::string& fileName, const CsvOptions& options) {
  CsvOutcome out;
  FileReport report(fileName);
  auto finish = [&] {
    report.Finish();
    out.errors = std::move(report.errors);
    out.warnings = std::move(report.warnings);
    if (!out.errors.empty()) out.table.rows.clear();
    return out;
  };
  NumberedLines lines(in);
  Result<HeaderRow> head = ReadHeaderRow(lines, options.needOpen, report);
  if (!head.ok()) {
    report.Refuse(head.status());
    return finish();
  }
  const HeaderRow& header = head.value();
  out.table.hasOpen = header.index[kOpen] >= 0;
  out.table.hasAdjClose = header.index[kAdjClose] >= 0;
  out.table.hasVolume = header.index[kVolume] >= 0;
  out.table.hasOpenInterest = header.index[kOpenInterest] >= 0;

  RowsAsWritten written;
  RowRules rules;
  std::vector<ReadRow> rows;
  RowTally tally;
  if (!ReadRowsAsWritten(lines, in, header, report, written)) return finish();
  if (!DecideConventions(written, header, options, report, rules)) {
    out.orderOpen = rules.order == DateOrder::kUnknown && written.dates.SeveralOrders();
    out.markOpen = rules.mark == DecimalMark::kUnknown && written.numbers.TwoWays();
    return finish();
  }
  if (!ReadEveryRow(written.raws, rules, options.since, report, rows, tally)) return finish();
  out.clamped = tally.clamped;
  WarnAboutTheRows(written, tally, options, out.table.hasAdjClose, report);
  if (rows.empty()) {
    report.Refuse(0, options.since != 0 ? "no price rows from " + formats::IsoDateText(options.since) + " on (--since)"
                                        : std::string("no price rows after the header row"));
    return finish();
  }
  CheckPriceTable(rows, report);
  if (report.Refused()) return finish();
  for (const ReadRow& r : rows) out.table.rows.push_back(r.row);
  return finish();
}

}  // namespace zelvora::importer
