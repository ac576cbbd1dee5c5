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

  // Every row as written, and what its dates and numbers allow.
  std::vector<RawRow> raws;
  DateOrderEvidence dates;
  DecimalEvidence numbers;
  LineTally skipped, notes;
  std::vector<Field> fields;
  std::string line, error;
  int number = 0;
  while (lines.Next(line, number, error)) {
    if (Status split = SplitFields(line, header.sep, fields); !split.ok()) {
      report.Bad(number, split.message());
      continue;
    }
    DropTrailingEmptyFields(fields, header.fields);
    if (fields.size() < header.fields && IsNote(fields)) {
      notes.Add(number);
      continue;
    }
    if (fields.size() != header.fields) {
      report.Bad(number, "the row has " + std::to_string(fields.size()) + " fields, the header " +
                             std::to_string(header.fields));
      continue;
    }
    RawRow raw;
    if (!KeepFields(fields, header, number, raw, report)) continue;
    // A row whose prices are all null or empty is a day without trading.
    if (AllPricesNull(raw, header)) {
      skipped.Add(number);
      continue;
    }
    if (raws.size() == kMostRows) {
      report.Refuse(number, "more than " + std::to_string(kMostRows) + " rows; is this a file of daily prices?");
      return finish();
    }
    NoteEvidence(raw, header, dates, numbers);
    raws.push_back(std::move(raw));
  }
  if (!error.empty()) {
    report.Refuse(number, error);
    return finish();
  }
  if (!in.ReadError().empty()) {
    report.Refuse(0, "cannot read: " + in.ReadError());
    return finish();
  }
  if (in.BadUtf16()) {
    report.Refuse(0, std::string("the ") + in.Utf16Name() +
                         " text holds a code unit that does not decode (a lone surrogate or an odd last byte);"
                         " save the file again as UTF-8 or UTF-16");
    return finish();
  }

  if (report.Refused()) return finish();

  // The file's conventions, from all of its rows. A file that settles
  // neither is told both options at once.
  RowRules rules;
  rules.order = dates.Decide(options.dateOrder, header.order);
  if (rules.order == DateOrder::kUnknown) report.Refuse(dates.Refusal(report));
  rules.mark = numbers.Decide(options.decimal);
  if (rules.mark == DecimalMark::kUnknown && numbers.TwoWays()) report.Refuse(numbers.Refusal(report));
  if (report.Refused()) return finish();
  if (rules.mark == DecimalMark::kUnknown) rules.mark = numbers.Likelier();
  for (int c = 0; c < kColumnCount; ++c) rules.has[c] = header.index[c] >= 0;
  rules.adjusted = options.adjusted;
  rules.clamp = options.clamp;

  std::vector<ReadRow> rows;
  rows.reserve(raws.size());
  LineTally badCounts[2];
  for (const RawRow& raw : raws) {
    ReadRow row;
    RowNotes notes;
    const Status read = ReadPriceRow(raw, rules, row, notes);
    if (notes.badVolume) badCounts[0].Add(raw.line);
    if (notes.badOpenInterest) badCounts[1].Add(raw.line);
    if (!read.ok()) {
      report.Bad(raw.line, read.message());
      continue;
    }
    out.clamped += notes.clamped ? 1 : 0;
    if (row.row.date < options.since) continue;
    if (rows.size() == static_cast<std::size_t>(formats::kMostRecords)) {
      report.Refuse(raw.line, "more than " + std::to_string(formats::kMostRecords) + " rows; a data set holds at most " +
                                  std::to_string(formats::kMostRecords) + " records (--since DATE imports the rows from DATE on)");
      return finish();
    }
    rows.push_back(row);
  }
  if (report.Refused()) return finish();
  if (skipped.total > 0) {
    report.Warn("skipped " + Counted(static_cast<long long>(skipped.total), "row", "rows") +
                " without prices (null or empty), " + skipped.List());
  }
  if (notes.total > 0) {
    report.Warn("skipped " + Counted(static_cast<long long>(notes.total), "line", "lines") +
                " of notes, dividends or splits, " + notes.List());
  }
  if (rows.empty() && options.since != 0) {
    report.Refuse(0, "no price rows from " + formats::IsoDateText(options.since) + " on (--since)");
    return finish();
  }
  if (rows.empty()) {
    report.Refuse(0, "no price rows after the header row");
    return finish();
  }
  for (int k = 0; k < 2; ++k) {
    const LineTally& bad = badCounts[k];
    if (bad.total == 0) continue;
    report.Warn(std::string("column ") + (k == 0 ? "Volume" : "OpenInterest") + ": " +
                (bad.total == 1 ? "1 field that is" : std::to_string(bad.total) + " fields that are") +
                " no number or negative, stored as 0 (the chart does not use them), " + bad.List());
  }
  if (options.adjusted && !out.table.hasAdjClose) report.Warn("no Adj Close column, so --adjusted changes nothing");
  if (out.clamped > 0) {
    report.Warn("--clamp pulled the open or close of " + Counted(out.clamped, "row", "rows") +
                " into its low..high range");
  }
  CheckPriceTable(rows, report);
  if (report.Refused()) return finish();
  for (const ReadRow& r : rows) out.table.rows.push_back(r.row);
  return finish();
}

}  // namespace zelvora::importer
