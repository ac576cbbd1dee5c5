// Reading daily price histories from CSV text, as the usual download pages
// and data libraries write them: a header row naming the columns, then one
// row per trading day, in any order. Read as a stream: memory stays bounded
// by the 32767 rows a data set can hold. Used by zelvora-import before it
// writes a data set.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "formats/data_set_format.h"
#include "formats/stored_dates.h"

namespace zelvora::importer {

// A data set holds at most this many data records: its count is a 16-bit
// signed integer.
constexpr int kMaxRecords = formats::kMostRecords;

// Lines of a file, blank and skipped ones included, read at most; a line is
// at most kLongestLine bytes. Both bound the time and memory of odd input.
constexpr long kMostLines = 1000000;
constexpr std::size_t kLongestLine = 65536;

// One trading day as read from the file.
struct PriceRow {
  int32_t date = 0;  // full calendar date as YYYYMMDD
  float open = 0, high = 0, low = 0, close = 0, volume = 0, openInterest = 0;
  int line = 0;  // line of the file it came from, for messages
};

struct PriceTable {
  std::vector<PriceRow> rows;  // sorted by date, no date twice
  bool hasOpen = false, hasVolume = false, hasOpenInterest = false, hasAdjClose = false;
};

struct CsvOptions {
  bool needOpen = false;  // --fields 7: an Open column is required
  bool adjusted = false;  // scale open, high, low and close by Adj Close / Close
  bool clamp = false;     // pull an open or close outside low..high into that range
  int32_t since = 0;      // --since: YYYYMMDD of the first row to keep, 0 for all
};

struct CsvOutcome {
  PriceTable table;
  // Every bad line (up to 10, then a count), each "FILE:LINE: what is wrong";
  // empty when the file was read. A refusal of the whole file is one error.
  std::vector<std::string> errors;
  // What the user should know although the file was read: skipped rows,
  // volumes stored as 0, clamped bars, too few rows. (An Adj Close column
  // left unused is told once a run, by the command: see hasAdjClose.)
  std::vector<std::string> warnings;
  int clamped = 0;
  bool ok() const { return errors.empty(); }
};

// Where the lines come from: a file or standard input, or text in memory.
class LineSource {
 public:
  virtual ~LineSource() = default;
  // The next line without its line end; false at the end of the input. A line
  // longer than kLongestLine sets `tooLong`, and reading ends there.
  virtual bool Next(std::string& line, bool& tooLong) = 0;
  // Why reading failed (a system error), or "".
  virtual std::string ReadError() const { return ""; }
};

class FileLineSource : public LineSource {
 public:
  explicit FileLineSource(std::FILE* file) : file_(file) {}
  bool Next(std::string& line, bool& tooLong) override;
  std::string ReadError() const override { return error_; }

 private:
  std::FILE* file_;
  std::string error_;
};

class TextLineSource : public LineSource {
 public:
  explicit TextLineSource(std::string_view text) : text_(text) {}
  bool Next(std::string& line, bool& tooLong) override;

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// Reads the CSV from `in`; `fileName` is used in messages only. Columns Date,
// High, Low and Close are required (Close may be named Price or Close/Last),
// Open too when `needOpen`; Volume (Vol.), OpenInterest (OI), Adj Close and
// Time are optional; other columns are ignored. Header names match in any
// case and order, with angle brackets, blanks, dots and underscores dropped.
// The separator is a semicolon or a tab when the header row holds one, else a
// comma; with a semicolon or tab, decimal commas and dots as thousands
// separators are read. Rows are sorted by date.
CsvOutcome ReadPriceCsv(LineSource& in, const std::string& fileName, const CsvOptions& options);
CsvOutcome ReadPriceCsv(std::string_view text, const std::string& fileName, const CsvOptions& options);

enum class DateKind { kDate, kIntraday, kBad };

// Parses YYYY-MM-DD, YYYYMMDD, MM/DD/YYYY, DD.MM.YYYY, "Dec 11, 2026" and
// "11 Dec 2026" (month and day may have one digit), each optionally followed
// by a time of day (" 00:00:00", "T00:00:00", with seconds, fractions and a
// zone). A time other than midnight gives kIntraday.
DateKind ParseDate(std::string_view text, int32_t& yyyymmdd);

// YYYYMMDD -> the two-digit-year YYMMDD that data sets store.
inline int32_t ShortDate(int32_t yyyymmdd) { return formats::StoredDateOf(yyyymmdd); }

// YYYYMMDD as YYYY-MM-DD.
inline std::string FormatIsoDate(int32_t yyyymmdd) { return formats::IsoDateText(yyyymmdd); }

// `text` for a message: control bytes, a NUL among them, as \n, \t, \r or
// \xNN, so that nothing cuts the message short or moves the terminal.
std::string Shown(std::string_view text);

// "1 record", "2 records".
std::string Counted(long long count, const std::string& singular, const std::string& plural);

}  // namespace zelvora::importer
