// CSV price histories: header, separators, quoting, dates and numbers.
#include "import/price_csv.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

namespace zelvora::importer {
namespace {

enum Column { kDate, kOpen, kHigh, kLow, kClose, kVolume, kOpenInterest, kColumnCount };

constexpr std::array<const char*, kColumnCount> kColumnNames = {
    "Date", "Open", "High", "Low", "Close", "Volume", "OpenInterest"};

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::optional<Column> ColumnOf(std::string_view header) {
  std::string name = Lower(Trim(header));
  std::erase(name, ' ');
  std::erase(name, '_');
  if (name == "date") return kDate;
  if (name == "open") return kOpen;
  if (name == "high") return kHigh;
  if (name == "low") return kLow;
  if (name == "close") return kClose;
  if (name == "volume") return kVolume;
  if (name == "openinterest" || name == "oi") return kOpenInterest;
  return std::nullopt;
}

// Splits one line at `sep`. A field may be quoted with double quotes, a
// doubled quote standing for one. Returns an error text or "".
std::string SplitFields(std::string_view line, char sep, std::vector<std::string>& fields) {
  fields.clear();
  size_t i = 0;
  for (;;) {
    std::string field;
    while (i < line.size() && line[i] == ' ') ++i;
    if (i < line.size() && line[i] == '"') {
      ++i;
      for (;;) {
        if (i >= line.size()) return "unterminated quote";
        if (line[i] == '"') {
          if (i + 1 < line.size() && line[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += line[i++];
      }
      while (i < line.size() && line[i] == ' ') ++i;
      if (i < line.size() && line[i] != sep) return "text after a closing quote";
    } else {
      size_t end = line.find(sep, i);
      if (end == std::string_view::npos) end = line.size();
      field = std::string(line.substr(i, end - i));
      i = end;
    }
    fields.push_back(std::move(field));
    if (i >= line.size()) return "";
    ++i;  // the separator
  }
}

// A finite real that fits a 4-byte float. Returns an error text or "".
std::string ParseReal(std::string_view text, bool decimalComma, float& value) {
  std::string s(Trim(text));
  if (decimalComma && s.find('.') == std::string::npos) std::replace(s.begin(), s.end(), ',', '.');
  std::string_view digits = s;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  const char* first = digits.data();
  const char* last = first + digits.size();
  if (digits.empty() || !(std::isdigit(static_cast<unsigned char>(*first)) || *first == '-' ||
                          *first == '.')) {
    return "bad number \"" + std::string(Trim(text)) + "\"";
  }
  auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    return "number \"" + std::string(Trim(text)) + "\" is out of range for a 4-byte real";
  }
  if (ec != std::errc() || end != last || !std::isfinite(value)) {
    return "bad number \"" + std::string(Trim(text)) + "\"";
  }
  return "";
}

bool ReadDigits(std::string_view s, size_t minDigits, size_t maxDigits, int& value) {
  if (s.size() < minDigits || s.size() > maxDigits) return false;
  value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

bool ValidDay(int year, int month, int day) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || month < 1 || month > 12 || day < 1) return false;
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  int last = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  return day <= last;
}

// Splits "a<sep>b<sep>c" into exactly three parts.
bool SplitThree(std::string_view s, char sep, std::string_view parts[3]) {
  size_t a = s.find(sep);
  if (a == std::string_view::npos) return false;
  size_t b = s.find(sep, a + 1);
  if (b == std::string_view::npos || s.find(sep, b + 1) != std::string_view::npos) return false;
  parts[0] = s.substr(0, a);
  parts[1] = s.substr(a + 1, b - a - 1);
  parts[2] = s.substr(b + 1);
  return true;
}

}  // namespace

bool ParseDate(std::string_view text, int32_t& yyyymmdd) {
  std::string_view s = Trim(text);
  int year = 0, month = 0, day = 0;
  std::string_view p[3];
  bool ok = false;
  if (SplitThree(s, '-', p)) {
    ok = ReadDigits(p[0], 4, 4, year) && ReadDigits(p[1], 2, 2, month) && ReadDigits(p[2], 2, 2, day);
  } else if (SplitThree(s, '/', p)) {
    ok = ReadDigits(p[0], 1, 2, month) && ReadDigits(p[1], 1, 2, day) && ReadDigits(p[2], 4, 4, year);
  } else if (SplitThree(s, '.', p)) {
    ok = ReadDigits(p[0], 1, 2, day) && ReadDigits(p[1], 1, 2, month) && ReadDigits(p[2], 4, 4, year);
  } else if (s.size() == 8) {
    ok = ReadDigits(s.substr(0, 4), 4, 4, year) && ReadDigits(s.substr(4, 2), 2, 2, month) &&
         ReadDigits(s.substr(6, 2), 2, 2, day);
  }
  if (!ok || !ValidDay(year, month, day)) return false;
  yyyymmdd = year * 10000 + month * 100 + day;
  return true;
}

std::string FormatIsoDate(int32_t yyyymmdd) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(yyyymmdd / 10000),
                static_cast<int>(yyyymmdd / 100 % 100), static_cast<int>(yyyymmdd % 100));
  return text;
}

CsvOutcome ReadPriceCsv(std::string_view text, const std::string& fileName, bool needOpen) {
  CsvOutcome out;
  auto fail = [&](int line, const std::string& what) {
    // Built by appending: on a literal + std::string temporary,
    // GCC 12 at -O3 falsely reports an overlap (-Wrestrict, GCC bug 105329).
    out.error = fileName;
    if (line > 0) out.error.append(":").append(std::to_string(line));
    out.error.append(": ").append(what);
    out.table.rows.clear();
    return out;
  };
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

  std::array<int, kColumnCount> index;
  index.fill(-1);
  size_t headerFields = 0;
  char sep = ',';
  bool haveHeader = false;
  std::vector<std::string> fields;
  int lineNo = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (Trim(line).empty()) continue;

    if (!haveHeader) {
      haveHeader = true;
      sep = line.find(';') != std::string_view::npos    ? ';'
            : line.find('\t') != std::string_view::npos ? '\t'
                                                        : ',';
      if (std::string e = SplitFields(line, sep, fields); !e.empty()) return fail(lineNo, e);
      headerFields = fields.size();
      for (size_t i = 0; i < fields.size(); ++i) {
        std::optional<Column> c = ColumnOf(fields[i]);
        if (!c) continue;
        if (index[*c] >= 0) {
          return fail(lineNo, std::string("the header names column ") + kColumnNames[*c] + " twice");
        }
        index[*c] = static_cast<int>(i);
      }
      for (Column c : {kDate, kOpen, kHigh, kLow, kClose}) {
        if (index[c] < 0 && (c != kOpen || needOpen)) {
          return fail(lineNo, std::string("missing column ") + kColumnNames[c] +
                                  " (the header row must name Date, High, Low and Close columns;"
                                  " Open and Volume are optional)");
        }
      }
      out.table.hasOpen = index[kOpen] >= 0;
      out.table.hasVolume = index[kVolume] >= 0;
      out.table.hasOpenInterest = index[kOpenInterest] >= 0;
      continue;
    }

    if (out.table.rows.size() == static_cast<size_t>(kMaxRecords)) {
      return fail(lineNo, "more than " + std::to_string(kMaxRecords) +
                              " rows; a data set holds at most " + std::to_string(kMaxRecords) +
                              " records");
    }
    if (std::string e = SplitFields(line, sep, fields); !e.empty()) return fail(lineNo, e);
    if (fields.size() != headerFields) {
      return fail(lineNo, "the row has " + std::to_string(fields.size()) + " fields, the header " +
                              std::to_string(headerFields));
    }
    PriceRow row;
    row.line = lineNo;
    if (!ParseDate(fields[index[kDate]], row.date)) {
      return fail(lineNo, "column Date: bad date \"" + std::string(Trim(fields[index[kDate]])) +
                              "\" (dates are YYYY-MM-DD, YYYYMMDD, MM/DD/YYYY or DD.MM.YYYY)");
    }
    float* targets[kColumnCount] = {nullptr,     &row.open,   &row.high,        &row.low,
                                    &row.close, &row.volume, &row.openInterest};
    for (int c = kOpen; c < kColumnCount; ++c) {
      if (index[c] < 0) continue;
      const std::string& field = fields[index[c]];
      if (std::string e = ParseReal(field, sep != ',', *targets[c]); !e.empty()) {
        return fail(lineNo, std::string("column ") + kColumnNames[c] + ": " + e);
      }
      bool price = c <= kClose;
      if (price ? !(*targets[c] > 0) : *targets[c] < 0) {
        return fail(lineNo, std::string("column ") + kColumnNames[c] + ": " +
                                (price ? "price \"" : "negative value \"") +
                                std::string(Trim(field)) + (price ? "\" is not positive" : "\""));
      }
    }
    if (row.high < row.low) {
      return fail(lineNo, "high \"" + std::string(Trim(fields[index[kHigh]])) +
                              "\" is below low \"" + std::string(Trim(fields[index[kLow]])) + "\"");
    }
    out.table.rows.push_back(row);
  }
  if (!haveHeader) return fail(0, "the file is empty; expected a header row naming the columns");
  if (out.table.rows.empty()) return fail(0, "no price rows after the header row");

  std::vector<PriceRow>& rows = out.table.rows;
  std::stable_sort(rows.begin(), rows.end(),
                   [](const PriceRow& a, const PriceRow& b) { return a.date < b.date; });
  for (size_t i = 1; i < rows.size(); ++i) {
    if (rows[i].date == rows[i - 1].date) {
      int first = std::min(rows[i].line, rows[i - 1].line);
      int second = std::max(rows[i].line, rows[i - 1].line);
      return fail(second, "date " + FormatIsoDate(rows[i].date) + " repeats the date of line " +
                              std::to_string(first));
    }
  }
  return out;
}

}  // namespace zelvora::importer
