// CSV price histories: header, separators, quoting, dates, numbers, the rows
// that are skipped or refused, and the checks of the whole table.
#include "import/price_csv.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace zelvora::importer {
namespace {

enum Column { kDate, kTime, kOpen, kHigh, kLow, kClose, kAdjClose, kVolume, kOpenInterest, kColumnCount };

constexpr std::array<const char*, kColumnCount> kColumnNames = {
    "Date", "Time", "Open", "High", "Low", "Close", "Adj Close", "Volume", "OpenInterest"};

// Messages list at most this many lines, then how many more there are.
constexpr std::size_t kLinesShown = 10;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::optional<Column> ColumnOf(std::string_view header) {
  std::string name = Lower(Trim(header));
  std::erase_if(name, [](char c) { return c == ' ' || c == '_' || c == '.' || c == '<' || c == '>'; });
  if (name == "date" || name == "datetime" || name == "dtyyyymmdd" || name == "timestamp") return kDate;
  if (name == "time") return kTime;
  if (name == "open") return kOpen;
  if (name == "high") return kHigh;
  if (name == "low") return kLow;
  if (name == "close" || name == "price" || name == "close/last") return kClose;
  if (name == "adjclose" || name == "adjustedclose") return kAdjClose;
  if (name == "volume" || name == "vol") return kVolume;
  if (name == "openinterest" || name == "oi" || name == "openint") return kOpenInterest;
  return std::nullopt;
}

struct Field {
  std::string text;
  bool quoted = false;
};

// Splits one line at `sep`. A field may be quoted with double quotes, a
// doubled quote standing for one. Returns an error text or "".
std::string SplitFields(std::string_view line, char sep, std::vector<Field>& fields) {
  fields.clear();
  size_t i = 0;
  for (;;) {
    Field field;
    while (i < line.size() && line[i] == ' ') ++i;
    if (i < line.size() && line[i] == '"') {
      field.quoted = true;
      ++i;
      for (;;) {
        if (i >= line.size()) return "unterminated quote";
        if (line[i] == '"') {
          if (i + 1 < line.size() && line[i + 1] == '"') {
            field.text += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field.text += line[i++];
      }
      while (i < line.size() && line[i] == ' ') ++i;
      if (i < line.size() && line[i] != sep) return "text after a closing quote";
    } else {
      size_t end = line.find(sep, i);
      if (end == std::string_view::npos) end = line.size();
      field.text = std::string(line.substr(i, end - i));
      i = end;
    }
    fields.push_back(std::move(field));
    if (i >= line.size()) return "";
    ++i;  // the separator
  }
}

bool IsDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// True when `s` (digits with `mark` between groups) groups its digits by
// three: 1 to 3 digits, then groups of exactly 3.
bool GroupedByThree(std::string_view s, char mark) {
  size_t start = 0;
  bool first = true;
  for (;;) {
    const size_t end = s.find(mark, start);
    const std::string_view group = s.substr(start, end == std::string_view::npos ? s.npos : end - start);
    if (!IsDigits(group) || (first ? group.size() > 3 : group.size() != 3)) return false;
    if (end == std::string_view::npos) return true;
    first = false;
    start = end + 1;
  }
}

// Drops thousands separators `mark` from the whole part of `s` when they
// group by three; returns false when they do not.
bool DropThousands(std::string& s, char mark, char point) {
  const size_t dot = s.find(point);
  std::string whole = s.substr(0, dot);
  const size_t sign = !whole.empty() && (whole[0] == '-' || whole[0] == '+') ? 1 : 0;
  if (whole.find(mark) == std::string::npos) return true;
  if (!GroupedByThree(std::string_view(whole).substr(sign), mark)) return false;
  std::erase(whole, mark);
  s = whole + (dot == std::string::npos ? "" : s.substr(dot));
  return true;
}

enum class NumberKind { kPrice, kCount };

// A finite real that fits a 4-byte float, as the file's conventions write it.
// Prices may start with '$'; counts (volume, open interest) may end in K, M or
// B. `decimalComma` files (';' or tab) write 1.234,56; the others 1,234.56
// (quoted). Returns an error text or "".
std::string ParseNumber(std::string_view text, bool decimalComma, NumberKind kind, float& value) {
  const std::string shown = Shown(Trim(text));
  std::string s(Trim(text));
  const size_t dollar = s.find('$');
  if (dollar != std::string::npos && (dollar == 0 || (dollar == 1 && (s[0] == '-' || s[0] == '+')))) {
    s.erase(dollar, 1);
  }
  double scale = 1;
  if (kind == NumberKind::kCount && !s.empty()) {
    const char unit = static_cast<char>(std::toupper(static_cast<unsigned char>(s.back())));
    scale = unit == 'K' ? 1e3 : unit == 'M' ? 1e6 : unit == 'B' ? 1e9 : 1;
    if (scale != 1) s.pop_back();
  }
  bool grouped = true;
  if (decimalComma) {
    const size_t comma = s.find(','), dots = static_cast<size_t>(std::count(s.begin(), s.end(), '.'));
    if (comma != std::string::npos && s.find(',', comma + 1) == std::string::npos &&
        s.find('.', comma) == std::string::npos) {
      grouped = DropThousands(s, '.', ',');  // 1.234,56
      std::replace(s.begin(), s.end(), ',', '.');
    } else if (comma == std::string::npos && (dots > 1 || (dots == 1 && kind == NumberKind::kCount &&
                                                            scale == 1 && GroupedByThree(s, '.')))) {
      // 1.234.567; a single dot before three digits in a volume is a
      // thousands separator too, as volumes are whole numbers.
      grouped = GroupedByThree(s.substr(s[0] == '-' || s[0] == '+' ? 1 : 0), '.');
      std::erase(s, '.');
    }
  } else if (s.find(',') != std::string::npos) {
    grouped = DropThousands(s, ',', '.');  // "6,034.91"
  }
  std::string_view digits = s;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  const char* first = digits.data();
  const char* last = first + digits.size();
  if (!grouped || digits.empty() ||
      !(std::isdigit(static_cast<unsigned char>(*first)) || *first == '-' || *first == '.')) {
    return "bad number \"" + shown + "\"";
  }
  if (scale == 1) {
    // Read straight to a 4-byte real: one rounding, as every layout gets.
    auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) return "number \"" + shown + "\" is out of range for a 4-byte real";
    if (ec != std::errc() || end != last || !std::isfinite(value)) return "bad number \"" + shown + "\"";
    return "";
  }
  double parsed = 0;
  auto [end, ec] = std::from_chars(first, last, parsed, std::chars_format::general);
  if (ec != std::errc() || end != last || !std::isfinite(parsed)) {
    return "bad number \"" + shown + "\"";
  }
  parsed *= scale;
  if (std::fabs(parsed) > static_cast<double>(std::numeric_limits<float>::max())) {
    return "number \"" + shown + "\" is out of range for a 4-byte real";
  }
  value = static_cast<float>(parsed);
  return "";
}

bool IsNullField(std::string_view text) {
  const std::string s = Lower(Trim(text));
  return s.empty() || s == "null" || s == "nan" || s == "n/a" || s == "na" || s == "-";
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

int MonthOf(std::string_view name) {
  static constexpr const char* kMonths[] = {"january", "february", "march",     "april",   "may",      "june",
                                            "july",    "august",   "september", "october", "november", "december"};
  const std::string lower = Lower(name);
  if (lower.size() < 3) return 0;
  for (int m = 0; m < 12; ++m) {
    const std::string full = kMonths[m];
    if (lower == full.substr(0, 3) || lower == full || (lower == "sept" && m == 8)) return m + 1;
  }
  return 0;
}

// "Dec 11, 2026", "December 11 2026", "11 Dec 2026", "11-Dec-2026".
bool ParseNamedMonth(std::string_view s, int& year, int& month, int& day) {
  std::string t(s);
  std::replace(t.begin(), t.end(), ',', ' ');
  std::replace(t.begin(), t.end(), '-', ' ');
  std::vector<std::string_view> words;
  std::string_view rest = t;
  while (!rest.empty()) {
    const size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    const size_t end = std::min(rest.find(' '), rest.size());
    words.push_back(rest.substr(0, end));
    rest.remove_prefix(end);
  }
  if (words.size() != 3) return false;
  if ((month = MonthOf(words[0])) != 0) {
    return ReadDigits(words[1], 1, 2, day) && ReadDigits(words[2], 4, 4, year);
  }
  if ((month = MonthOf(words[1])) != 0) {
    return ReadDigits(words[0], 1, 2, day) && ReadDigits(words[2], 4, 4, year);
  }
  return false;
}

// A time of day: HH:MM[:SS[.fff]] then an optional zone (Z, +HH:MM, -HHMM).
// True when it is one; `midnight` tells whether it is 00:00:00.
bool ParseTimeOfDay(std::string_view s, bool& midnight) {
  size_t zone = s.find_first_of("Z+-", 1);
  std::string_view clock = s.substr(0, zone);
  if (zone != std::string_view::npos) {
    std::string_view z = s.substr(zone);
    if (z != "Z") {
      z.remove_prefix(1);
      int h = 0, m = 0;
      const bool ok = (z.size() == 5 && z[2] == ':' && ReadDigits(z.substr(0, 2), 2, 2, h) &&
                       ReadDigits(z.substr(3), 2, 2, m)) ||
                      (z.size() == 4 && ReadDigits(z.substr(0, 2), 2, 2, h) && ReadDigits(z.substr(2), 2, 2, m)) ||
                      (z.size() == 2 && ReadDigits(z, 2, 2, h));
      if (!ok) return false;
    }
  }
  int h = 0, m = 0, sec = 0;
  const size_t dot = clock.find('.');
  std::string_view fraction = dot == std::string_view::npos ? std::string_view() : clock.substr(dot + 1);
  clock = clock.substr(0, dot);
  if (dot != std::string_view::npos && !IsDigits(fraction)) return false;
  std::string_view p[3];
  if (SplitThree(clock, ':', p)) {
    if (!ReadDigits(p[0], 1, 2, h) || !ReadDigits(p[1], 2, 2, m) || !ReadDigits(p[2], 2, 2, sec)) return false;
  } else {
    const size_t colon = clock.find(':');
    if (colon == std::string_view::npos || !ReadDigits(clock.substr(0, colon), 1, 2, h) ||
        !ReadDigits(clock.substr(colon + 1), 2, 2, m)) {
      return false;
    }
  }
  if (h > 23 || m > 59 || sec > 60) return false;
  midnight = h == 0 && m == 0 && sec == 0 && fraction.find_first_not_of('0') == std::string_view::npos;
  return true;
}

// A Time column's value: "0", "000000", "00:00" or "00:00:00" is midnight.
bool IsMidnightValue(std::string_view text) {
  const std::string_view s = Trim(text);
  if (IsDigits(s)) return s.find_first_not_of('0') == std::string_view::npos;
  bool midnight = false;
  return ParseTimeOfDay(s, midnight) && midnight;
}

std::string LineList(const std::vector<int>& lines, std::size_t total) {
  std::string text = total == 1 ? "line " : "lines ";
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? ", " : "") + std::to_string(lines[i]);
  if (total > lines.size()) text += " and " + std::to_string(total - lines.size()) + " more";
  return text;
}

// Lines of one kind of event, for one message: the first ten and a count.
struct LineTally {
  std::vector<int> lines;
  std::size_t total = 0;
  void Add(int line) {
    if (lines.size() < kLinesShown) lines.push_back(line);
    ++total;
  }
};

}  // namespace

std::string Shown(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7F) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string Counted(long long count, const std::string& singular, const std::string& plural) {
  return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

bool FileLineSource::Next(std::string& line, bool& tooLong) {
  line.clear();
  tooLong = false;
  int c;
  bool any = false;
  while ((c = getc_unlocked(file_)) != EOF) {
    any = true;
    if (c == '\n') return true;
    if (line.size() == kLongestLine) {
      tooLong = true;  // no CSV line is this long: stop here, whatever follows
      return true;
    }
    line += static_cast<char>(c);
  }
  if (std::ferror(file_)) error_ = std::strerror(errno);
  return any;
}

bool TextLineSource::Next(std::string& line, bool& tooLong) {
  tooLong = false;
  if (pos_ >= text_.size()) return false;
  size_t end = text_.find('\n', pos_);
  if (end == std::string_view::npos) end = text_.size();
  line.assign(text_.substr(pos_, std::min(end - pos_, kLongestLine)));
  tooLong = end - pos_ > kLongestLine;
  pos_ = end + 1;
  return true;
}

DateKind ParseDate(std::string_view text, int32_t& yyyymmdd) {
  std::string_view s = Trim(text);
  // A time after the date: "2026-11-02 00:00:00" or "2026-11-02T00:00:00".
  bool intraday = false;
  const size_t t = s.find('T');
  const size_t colon = s.find(':');
  if (colon != std::string_view::npos) {
    size_t cut = t != std::string_view::npos && t < colon ? t : s.rfind(' ', colon);
    if (cut == std::string_view::npos) return DateKind::kBad;
    bool midnight = false;
    if (!ParseTimeOfDay(Trim(s.substr(cut + 1)), midnight)) return DateKind::kBad;
    intraday = !midnight;
    s = Trim(s.substr(0, cut));
  }
  int year = 0, month = 0, day = 0;
  std::string_view p[3];
  bool ok = false;
  if (SplitThree(s, '-', p) && IsDigits(p[1])) {
    ok = ReadDigits(p[0], 4, 4, year) && ReadDigits(p[1], 2, 2, month) && ReadDigits(p[2], 2, 2, day);
  } else if (SplitThree(s, '/', p)) {
    ok = ReadDigits(p[0], 1, 2, month) && ReadDigits(p[1], 1, 2, day) && ReadDigits(p[2], 4, 4, year);
  } else if (SplitThree(s, '.', p)) {
    ok = ReadDigits(p[0], 1, 2, day) && ReadDigits(p[1], 1, 2, month) && ReadDigits(p[2], 4, 4, year);
  } else if (s.size() == 8 && IsDigits(s)) {
    ok = ReadDigits(s.substr(0, 4), 4, 4, year) && ReadDigits(s.substr(4, 2), 2, 2, month) &&
         ReadDigits(s.substr(6, 2), 2, 2, day);
  } else {
    ok = ParseNamedMonth(s, year, month, day);
  }
  if (!ok) return DateKind::kBad;
  const int32_t date = year * 10000 + month * 100 + day;
  if (!formats::IsCalendarDate(date)) return DateKind::kBad;
  yyyymmdd = date;
  return intraday ? DateKind::kIntraday : DateKind::kDate;
}

CsvOutcome ReadPriceCsv(std::string_view text, const std::string& fileName, const CsvOptions& options) {
  TextLineSource in(text);
  return ReadPriceCsv(in, fileName, options);
}

CsvOutcome ReadPriceCsv(LineSource& in, const std::string& fileName, const CsvOptions& options) {
  CsvOutcome out;
  const std::string file = Shown(fileName);
  auto where = [&](int line) { return file + (line > 0 ? ":" + std::to_string(line) : std::string()); };
  std::size_t badLines = 0;
  auto bad = [&](int line, const std::string& what) {
    if (out.errors.size() < kLinesShown) out.errors.push_back(where(line) + ": " + what);
    ++badLines;
  };
  auto refuse = [&](int line, const std::string& what) {
    out.errors.push_back(where(line) + ": " + what);
    out.table.rows.clear();
    return out;
  };

  std::array<int, kColumnCount> index;
  index.fill(-1);
  size_t headerFields = 0;
  char sep = ',';
  bool haveHeader = false;
  std::vector<Field> fields;
  LineTally skipped, badCounts[kColumnCount];
  int lineNo = 0;
  std::string line;
  bool tooLong = false;
  while (in.Next(line, tooLong)) {
    ++lineNo;
    if (lineNo > kMostLines) {
      return refuse(lineNo, "more than " + std::to_string(kMostLines) + " lines; a data set holds at most " +
                                std::to_string(kMaxRecords) + " records");
    }
    if (tooLong) {
      return refuse(lineNo, "the line is longer than " + std::to_string(kLongestLine) +
                                " bytes; is this a CSV file of daily prices?");
    }
    std::string_view view = line;
    if (lineNo == 1 && view.substr(0, 3) == "\xEF\xBB\xBF") view.remove_prefix(3);
    if (!view.empty() && view.back() == '\r') view.remove_suffix(1);
    if (Trim(view).empty()) continue;

    if (!haveHeader) {
      haveHeader = true;
      sep = view.find(';') != std::string_view::npos    ? ';'
            : view.find('\t') != std::string_view::npos ? '\t'
                                                        : ',';
      if (std::string e = SplitFields(view, sep, fields); !e.empty()) return refuse(lineNo, e);
      headerFields = fields.size();
      for (size_t i = 0; i < fields.size(); ++i) {
        std::optional<Column> c = ColumnOf(fields[i].text);
        if (!c) continue;
        if (index[*c] >= 0) {
          return refuse(lineNo, std::string("the header names column ") + kColumnNames[*c] + " twice");
        }
        index[*c] = static_cast<int>(i);
      }
      for (Column c : {kDate, kOpen, kHigh, kLow, kClose}) {
        if (index[c] < 0 && (c != kOpen || options.needOpen)) {
          return refuse(lineNo, std::string("missing column ") + kColumnNames[c] +
                                    " (the header row must name Date, High, Low and Close columns;"
                                    " Open and Volume are optional)");
        }
      }
      out.table.hasOpen = index[kOpen] >= 0;
      out.table.hasVolume = index[kVolume] >= 0;
      out.table.hasOpenInterest = index[kOpenInterest] >= 0;
      out.table.hasAdjClose = index[kAdjClose] >= 0;
      continue;
    }

    if (std::string e = SplitFields(view, sep, fields); !e.empty()) {
      bad(lineNo, e);
      continue;
    }
    if (fields.size() != headerFields) {
      bad(lineNo, "the row has " + std::to_string(fields.size()) + " fields, the header " +
                      std::to_string(headerFields));
      continue;
    }
    auto text = [&](Column c) -> const std::string& { return fields[static_cast<size_t>(index[c])].text; };
    // A row whose prices are all null or empty is a day without trading.
    bool allNull = true;
    for (Column c : {kOpen, kHigh, kLow, kClose}) {
      if (index[c] >= 0 && !IsNullField(text(c))) allNull = false;
    }
    if (allNull) {
      skipped.Add(lineNo);
      continue;
    }
    PriceRow row;
    row.line = lineNo;
    const DateKind kind = ParseDate(text(kDate), row.date);
    if (kind == DateKind::kIntraday || (index[kTime] >= 0 && !IsMidnightValue(text(kTime)))) {
      return refuse(lineNo, "intraday rows are not supported: Zelvora charts one row a day");
    }
    bool rowOk = true;
    if (kind == DateKind::kBad) {
      bad(lineNo, "column Date: bad date \"" + Shown(Trim(text(kDate))) +
                      "\" (dates are YYYY-MM-DD, YYYYMMDD, MM/DD/YYYY, DD.MM.YYYY or Dec 11, 2026)");
      rowOk = false;
    }
    const bool decimalComma = sep != ',';
    float* prices[kColumnCount] = {};
    prices[kOpen] = &row.open;
    prices[kHigh] = &row.high;
    prices[kLow] = &row.low;
    prices[kClose] = &row.close;
    float adjClose = 0;
    if (options.adjusted) prices[kAdjClose] = &adjClose;
    for (Column c : {kOpen, kHigh, kLow, kClose, kAdjClose}) {
      if (index[c] < 0 || !prices[c]) continue;
      const std::string& field = text(c);
      if (std::string e = ParseNumber(field, decimalComma, NumberKind::kPrice, *prices[c]); !e.empty()) {
        if (rowOk) bad(lineNo, std::string("column ") + kColumnNames[c] + ": " + e);
        rowOk = false;
      } else if (!(*prices[c] > 0)) {
        if (rowOk) {
          bad(lineNo, std::string("column ") + kColumnNames[c] + ": price \"" + Shown(Trim(field)) +
                          "\" is not positive");
        }
        rowOk = false;
      }
    }
    // Volume and open interest are kept but never charted: a field that is
    // no number is stored as 0 and named in one warning.
    for (Column c : {kVolume, kOpenInterest}) {
      if (index[c] < 0) continue;
      float& value = c == kVolume ? row.volume : row.openInterest;
      const std::string& field = text(c);
      if (Trim(field).empty()) {
        value = 0;
      } else if (!ParseNumber(field, decimalComma, NumberKind::kCount, value).empty() || value < 0) {
        value = 0;
        badCounts[c].Add(lineNo);
      }
    }
    if (!rowOk) continue;
    if (row.high < row.low) {
      bad(lineNo, "high \"" + Shown(Trim(text(kHigh))) + "\" is below low \"" + Shown(Trim(text(kLow))) + "\"");
      continue;
    }
    const float rawClose = row.close;
    const bool openOutside = out.table.hasOpen && (row.open < row.low || row.open > row.high);
    const bool closeOutside = row.close < row.low || row.close > row.high;
    if (openOutside || closeOutside) {
      if (!options.clamp) {
        const Column c = openOutside ? kOpen : kClose;
        bad(lineNo, std::string(kColumnNames[c]) + " \"" + Shown(Trim(text(c))) + "\" lies outside low \"" +
                        Shown(Trim(text(kLow))) + "\" .. high \"" + Shown(Trim(text(kHigh))) +
                        "\" (--clamp pulls it into the range)");
        continue;
      }
      if (out.table.hasOpen) row.open = std::clamp(row.open, row.low, row.high);
      row.close = std::clamp(row.close, row.low, row.high);
      ++out.clamped;
    }
    if (options.adjusted && index[kAdjClose] >= 0) {
      const float factor = adjClose / rawClose;
      row.open *= factor;
      row.high *= factor;
      row.low *= factor;
      row.close *= factor;
      if (!(std::isfinite(row.high) && row.low > 0)) {
        bad(lineNo, "column Adj Close: \"" + Shown(Trim(text(kAdjClose))) +
                        "\" scales the prices out of the range of a 4-byte real");
        continue;
      }
      // Scaling rounds: keep the bar whole.
      if (out.table.hasOpen) row.open = std::clamp(row.open, row.low, row.high);
      row.close = std::clamp(row.close, row.low, row.high);
    }
    if (row.date < options.since) continue;
    if (out.table.rows.size() == static_cast<size_t>(kMaxRecords)) {
      return refuse(lineNo, "more than " + std::to_string(kMaxRecords) + " rows; a data set holds at most " +
                                std::to_string(kMaxRecords) + " records");
    }
    out.table.rows.push_back(row);
  }
  if (std::string e = in.ReadError(); !e.empty()) return refuse(0, "cannot read: " + e);
  if (badLines > out.errors.size()) {
    out.errors.push_back(where(0) + ": " + Counted(static_cast<long long>(badLines - out.errors.size()),
                                                   "more bad line", "more bad lines"));
  }
  if (!out.errors.empty()) {
    out.table.rows.clear();
    return out;
  }
  if (!haveHeader) return refuse(0, "the file is empty; expected a header row naming the columns");
  if (skipped.total > 0) {
    out.warnings.push_back(file + ": skipped " + Counted(static_cast<long long>(skipped.total), "row", "rows") +
                           " without prices (null or empty), " + LineList(skipped.lines, skipped.total));
  }
  if (out.table.rows.empty() && options.since != 0) {
    return refuse(0, "no price rows from " + FormatIsoDate(options.since) + " on (--since)");
  }
  if (out.table.rows.empty()) return refuse(0, "no price rows after the header row");
  for (Column c : {kVolume, kOpenInterest}) {
    if (badCounts[c].total > 0) {
      out.warnings.push_back(file + ": column " + kColumnNames[c] + ": " +
                             (badCounts[c].total == 1 ? "1 field that is" : std::to_string(badCounts[c].total) + " fields that are") +
                             " no number or negative, stored as 0 (the chart does not use them), " +
                             LineList(badCounts[c].lines, badCounts[c].total));
    }
  }
  if (options.adjusted && !out.table.hasAdjClose) {
    out.warnings.push_back(file + ": no Adj Close column, so --adjusted changes nothing");
  }
  if (out.clamped > 0) {
    out.warnings.push_back(file + ": --clamp pulled the open or close of " +
                           Counted(out.clamped, "row", "rows") + " into its low..high range");
  }

  std::vector<PriceRow>& rows = out.table.rows;
  std::stable_sort(rows.begin(), rows.end(), [](const PriceRow& a, const PriceRow& b) { return a.date < b.date; });
  for (size_t i = 1; i < rows.size(); ++i) {
    if (rows[i].date == rows[i - 1].date) {
      const int first = std::min(rows[i].line, rows[i - 1].line);
      const int second = std::max(rows[i].line, rows[i - 1].line);
      bad(second, "date " + FormatIsoDate(rows[i].date) + " repeats the date of line " + std::to_string(first));
    }
  }
  if (badLines > out.errors.size()) {
    out.errors.push_back(where(0) + ": " + Counted(static_cast<long long>(badLines - out.errors.size()),
                                                   "more bad line", "more bad lines"));
  }
  if (!out.errors.empty()) {
    rows.clear();
    return out;
  }
  if (rows.size() < 2) {
    out.warnings.push_back(file + ": only " + Counted(static_cast<long long>(rows.size()), "row", "rows") +
                           ": the program needs at least 2 records to chart");
  }
  return out;
}

}  // namespace zelvora::importer
