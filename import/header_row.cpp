#include "import/header_row.h"

#include <algorithm>
#include <vector>

#include "import/csv_fields.h"
#include "import/message_text.h"
#include "import/not_a_table.h"
#include "import/number_conventions.h"

namespace zelvora::importer {
namespace {

// The columns `fields` name (unknown names are ignored). `dateAt` is a field
// to take as Date whatever its name.
Status MapColumns(const std::vector<Field>& fields, int dateAt, HeaderRow& header, int& known) {
  std::array<int, kColumnCount> rank;
  rank.fill(99);
  known = 0;
  bool dayFirst = false, monthFirst = false;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    std::optional<ColumnName> name = static_cast<int>(i) == dateAt ? ColumnName{kDate, 0, DateOrder::kUnknown}
                                                                   : ColumnOf(fields[i].text);
    if (!name) continue;
    ++known;
    dayFirst = dayFirst || name->order == DateOrder::kDmy;
    monthFirst = monthFirst || name->order == DateOrder::kMdy;
    const Column c = name->column;
    if (name->rank == rank[c]) return Status::Failure(std::string("the header names column ") + kColumnNames[c] + " twice");
    if (name->rank < rank[c]) {
      rank[c] = name->rank;
      header.index[c] = static_cast<int>(i);
    }
  }
  // A column named Time holds the date when no other does (TradingView,
  // Barchart).
  if (header.index[kDate] < 0 && header.index[kTime] >= 0) {
    header.index[kDate] = header.index[kTime];
    header.index[kTime] = -1;
  }
  header.order = dayFirst == monthFirst ? DateOrder::kUnknown : dayFirst ? DateOrder::kDmy : DateOrder::kMdy;
  header.fields = fields.size();
  // Separators that end the header row name no column (spreadsheets write
  // them): a row may end before them.
  header.named = header.fields;
  while (header.named > 1 && !fields[header.named - 1].quoted && Trim(fields[header.named - 1].text).empty()) {
    --header.named;
  }
  return Status();
}

Status MissingColumns(const HeaderRow& header, bool needOpen) {
  for (Column c : {kDate, kOpen, kHigh, kLow, kClose}) {
    if (header.index[c] < 0 && (c != kOpen || needOpen)) {
      return Status::Failure(std::string("missing column ") + kColumnNames[c] +
                             " (the header row must name Date, High, Low and Close columns; Open and Volume are"
                             " optional)");
    }
  }
  return Status();
}

bool IsSepLine(std::string_view line) {
  const std::string s = Lower(Trim(line));
  return s.size() == 5 && s.substr(0, 4) == "sep=";
}

bool IsNumber(std::string_view text) {
  float value = 0;
  return ParseNumber(text, DecimalMark::kPoint, NumberKind::kCount, value).ok();
}

// A MetaTrader 4 history row: 2020.01.02,00:00,open,high,low,close[,volume].
bool IsMetaTraderRow(const std::vector<Field>& fields) {
  if (fields.size() != 6 && fields.size() != 7) return false;
  const std::string_view date = Trim(fields[0].text);
  if (date.size() != 10 || date[4] != '.' || date[7] != '.') return false;
  if (ReadDateField(date).form != DateField::kFixed || SecondsOfTimeField(fields[1].text) < 0) return false;
  for (std::size_t i = 2; i < fields.size(); ++i) {
    if (!IsNumber(fields[i].text)) return false;
  }
  return true;
}

// The tickers a yfinance Ticker row names, "AAPL, MSFT", when it names
// more than one; else "".
std::string SeveralTickers(const std::vector<Field>& fields) {
  std::vector<std::string> seen;
  for (std::size_t i = 1; i < fields.size(); ++i) {
    const std::string name(Trim(fields[i].text));
    if (!name.empty() && std::find(seen.begin(), seen.end(), name) == seen.end()) seen.push_back(name);
  }
  if (seen.size() < 2) return "";
  std::string text;
  for (std::size_t i = 0; i < seen.size() && i < 5; ++i) {
    if (i > 0) text += ", ";
    text += ShownField(seen[i]);
  }
  if (seen.size() > 5) text += " and " + std::to_string(seen.size() - 5) + " more";
  return text;
}

// A row of prices where the header should be: a date, then numbers.
bool IsHeaderlessRow(std::string_view line) {
  std::vector<Field> fields;
  if (!SplitFields(line, SeparatorOf(line), fields).ok() || fields.size() < 4) return false;
  if (ReadDateField(fields[0].text).form == DateField::kBad) return false;
  float value = 0;
  for (std::size_t i = 1; i < fields.size(); ++i) {
    const std::string_view text = fields[i].text;
    if (!IsNullField(text) && !ParseNumber(text, DecimalMark::kPoint, NumberKind::kCount, value).ok() &&
        !ParseNumber(text, DecimalMark::kComma, NumberKind::kCount, value).ok()) {
      return false;
    }
  }
  return true;
}

// What the first line is, when no header row followed: rows without their
// header, or what NoTableMessage says.
std::string NoHeaderMessage(std::string_view look, const std::string& first) {
  if (look.empty() && IsHeaderlessRow(first)) {
    return "rows of prices without a header row; put one before them naming the columns in their order, e.g."
           " Date,Open,High,Low,Close,Volume (the first line read: \"" +
           ShownField(first) + "\")";
  }
  return NoTableMessage(look, first);
}

}  // namespace

Result<HeaderRow> ReadHeaderRow(NumberedLines& lines, bool needOpen, const FileReport& file) {
  HeaderRow header;
  auto At = [&](int line, const std::string& what) { return Status::Failure(file.Where(line) + ": " + what); };
  std::string line, first;
  int number = 0, firstNumber = 0;
  bool sepGiven = false, titleSeen = false;
  int firstKnown = 0;  // column names on the first line
  HeaderRow firstHeader;
  std::vector<Field> fields;
  for (;;) {
    Result<std::optional<NumberedLine>> got = lines.Next();
    if (!got.ok()) {
      std::string error = got.message();
      if (first.empty()) {
        const std::string look = PlainlyNoTable(lines.Last(), lines.Source());
        if (!look.empty()) error += " It looks like " + look + "; the first bytes: \"" + ShownField(lines.Last()) + "\"";
      }
      return At(lines.LinesRead(), error);
    }
    if (!got.value()) {
      if (first.empty()) return At(0, "the file is empty; expected a header row naming the columns");
      return At(firstNumber, NoHeaderMessage(PlainlyNoTable(first, lines.Source()), first));
    }
    line = std::move(got.value()->text);
    number = got.value()->number;
    if (first.empty()) {
      first = line;
      firstNumber = number;
      if (const std::string look = PlainlyNoTable(line, lines.Source()); !look.empty()) {
        return At(number, NoTableMessage(look, line));
      }
    }
    if (!sepGiven && !titleSeen && IsSepLine(line)) {
      sepGiven = true;
      header.sep = Trim(line)[4];
      continue;
    }
    if (!sepGiven) header.sep = SeparatorOf(line);
    const Status split = SplitFields(line, header.sep, fields);
    if (split.ok() && IsMetaTraderRow(fields)) {
      header.index = {0, 1, 2, 3, 4, 5, -1, fields.size() == 7 ? 6 : -1, -1};
      header.fields = header.named = fields.size();
      header.line = 0;
      lines.PutBack({line, number});
      return header;
    }
    int known = 0;
    // yfinance 0.2.51 and later: "Price,Adj Close,Close,...", then a row
    // "Ticker,AAPL,...", then "Date,,,...": the first column holds the date.
    int dateAt = -1;
    std::string tickers;  // of the Ticker row, when it names more than one
    if (split.ok() && !fields.empty() && Lower(Trim(fields[0].text)) == "price") {
      Result<std::optional<NumberedLine>> next = lines.Next();
      if (!next.ok()) return At(lines.LinesRead(), next.message());
      std::vector<Field> nextFields;
      if (next.value() && SplitFields(next.value()->text, header.sep, nextFields).ok() &&
          Lower(Trim(nextFields[0].text)) == "ticker") {
        dateAt = 0;
        header.extraLines = 1;
        tickers = SeveralTickers(nextFields);
      }
      if (next.value()) lines.PutBack(std::move(*next.value()));
    }
    const Status mapped = split.ok() ? MapColumns(fields, dateAt, header, known) : split;
    if (!mapped.ok() && !tickers.empty()) {
      return At(number, "the file holds the prices of several tickers (" + tickers +
                            "); a data set is one history: download one ticker a file");
    }
    if (!mapped.ok() && (known >= 2 || titleSeen)) return At(number, mapped.message());
    if (mapped.ok() && (known >= 2 || (titleSeen && known >= 1))) {
      if (Status missing = MissingColumns(header, needOpen); !missing.ok()) return At(number, missing.message());
      header.line = number;
      if (header.extraLines > 0) {
        // The Ticker row, put back above, and the Date row when it follows
        // with nothing else.
        static_cast<void>(lines.Next());
        Result<std::optional<NumberedLine>> next = lines.Next();
        if (!next.ok()) return At(lines.LinesRead(), next.message());
        if (next.value()) {
          std::vector<Field> dateFields;
          bool dateRow = SplitFields(next.value()->text, header.sep, dateFields).ok() && !dateFields.empty() &&
                         ColumnOf(dateFields[0].text).has_value() && ColumnOf(dateFields[0].text)->column == kDate;
          for (std::size_t i = 1; dateRow && i < dateFields.size(); ++i) dateRow = Trim(dateFields[i].text).empty();
          if (!dateRow) lines.PutBack(std::move(*next.value()));
        }
      }
      return header;
    }
    if (titleSeen) {
      // The first line named a column: it was the header, with columns missing.
      if (firstKnown > 0) {
        if (Status missing = MissingColumns(firstHeader, needOpen); !missing.ok()) {
          return At(firstNumber, missing.message());
        }
      }
      return At(firstNumber, NoHeaderMessage("", first));
    }
    // One line of title may stand before the header.
    titleSeen = true;
    firstKnown = mapped.ok() ? known : 0;
    firstHeader = header;
    header.index.fill(-1);
  }
}

}  // namespace zelvora::importer
