/*
 * Reads the numbers of price files under one decimal mark per file. Plain rewrites a field into
 * the form from_chars accepts: it merges blanks, strips $ and K/M/B units, checks thousands
 * grouping and turns the decimal mark into '.'. ValueUnder and ParseNumber then read that form.
 * DecimalEvidence.Note tries each non-null field under both marks, counts the failures of each,
 * and keeps the first field that gives two different values. Decide picks the mark from those
 * counts, Likelier breaks a deadlock, and Refusal words the message that asks for --decimal.
 */
#include "import/number_conventions.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "import/csv_fields.h"
#include "import/message_text.h"

namespace zelvora::importer {
namespace {

// True when `s` (digits with `mark` between groups) groups its digits by
// three: 1 to 3 digits, then groups of exactly 3.
bool GroupedByThree(std::string_view s, char mark) {
  std::size_t start = 0;
  bool first = true;
  // Example: "1 234 567" passes. "12 34" fails, and so does "1,", whose empty last group is not 3
  // long.
  for (;;) {
    const std::size_t end = s.find(mark, start);
    const std::string_view group = s.substr(start, end == std::string_view::npos ? s.npos : end - start);
    if (!IsDigits(group) || (first ? group.size() > 3 : group.size() != 3)) return false;
    if (end == std::string_view::npos) return true;
    first = false;
    start = end + 1;
  }
}

// `text` without its '$', its K/M/B unit (whose factor goes to `scale`) and
// its thousands marks, with a '.' for its decimal mark: what from_chars
// reads. False when the marks are not where `mark` puts them.
bool Plain(std::string_view text, DecimalMark mark, NumberKind kind, std::string& s, double& scale) {
  s.assign(Trim(text));
  // The blanks spreadsheets and French and Swiss pages put between thousands
  // (no-break, narrow no-break and thin spaces in UTF-8, no-break in Latin-1,
  // an apostrophe) as one blank.
  for (const char* blank : {"\xC2\xA0", "\xE2\x80\xAF", "\xE2\x80\x89", "\xA0", "'"}) {
    for (std::size_t at; (at = s.find(blank)) != std::string::npos;) s.replace(at, std::strlen(blank), " ");
  }
  const std::size_t dollar = s.find('$');
  // A $ is removed only in front or after a sign, as in "$12" or "-$12".
  if (dollar != std::string::npos && (dollar == 0 || (dollar == 1 && (s[0] == '-' || s[0] == '+')))) {
    s.erase(dollar, 1);
  }
  scale = 1;
  // Units apply only to counts: "850.30K" becomes "850.30" with scale 1e3. A price ending in K
  // fails to parse later.
  if (kind == NumberKind::kCount && !s.empty()) {
    const char unit = static_cast<char>(std::toupper(static_cast<unsigned char>(s.back())));
    scale = unit == 'K' ? 1e3 : unit == 'M' ? 1e6 : unit == 'B' ? 1e9 : 1;
    if (scale != 1) s.pop_back();
  }
  const char point = mark == DecimalMark::kComma ? ',' : '.';
  const char thousands = mark == DecimalMark::kComma ? '.' : ',';
  const std::size_t decimal = s.find(point);
  // Example: "1.234.567" fails under kPoint, but under kComma its dots are thousands marks and it
  // reads as 1234567.
  if (decimal != std::string::npos && s.find(point, decimal + 1) != std::string::npos) return false;
  std::string whole = s.substr(0, decimal);
  const std::string fraction = decimal == std::string::npos ? "" : s.substr(decimal + 1);
  // A thousands mark after the decimal mark, as in "1,234.5,6", is refused.
  if (fraction.find(thousands) != std::string::npos) return false;
  // The sign is kept out of the grouping check, so "-1,234" groups as "1,234".
  const std::size_t sign = !whole.empty() && (whole[0] == '-' || whole[0] == '+') ? 1 : 0;
  // Blanks between thousands (6 036,55) go with either mark, never beside
  // the mark's own thousands separator.
  if (whole.find(' ') != std::string::npos) {
    if (whole.find(thousands) != std::string::npos) return false;
    if (!GroupedByThree(std::string_view(whole).substr(sign), ' ')) return false;
    std::erase(whole, ' ');
  }
  if (whole.find(thousands) != std::string::npos) {
    if (!GroupedByThree(std::string_view(whole).substr(sign), thousands)) return false;
    std::erase(whole, thousands);
  }
  // Under kComma, "6 036,55" comes out here as "6036.55".
  s = whole + (decimal == std::string::npos ? "" : "." + fraction);
  // std::from_chars does not accept a leading '+', so it is dropped.
  if (!s.empty() && s.front() == '+') s.erase(0, 1);
  // Text starting with a letter, such as "inf" or "nan", is refused here even though from_chars
  // would read it.
  return !s.empty() && (std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == '-' || s[0] == '.');
}

// The value of `text` under `mark`, or false.
bool ValueUnder(std::string_view text, DecimalMark mark, NumberKind kind, double& value) {
  std::string s;
  double scale = 1;
  if (!Plain(text, mark, kind, s, scale)) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
  // The whole string must be consumed, so "12abc" fails.
  if (ec != std::errc() || end != s.data() + s.size()) return false;
  value *= scale;
  return std::isfinite(value);
}

std::string Number(double value) {
  char text[64];
  // Fifteen significant digits show both readings in a Refusal without float noise.
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

}  // namespace

bool IsNullField(std::string_view text) {
  const std::string s = Lower(Trim(text));
  // The markers are compared after trimming and lower-casing, so " NaN " and "N/A" both count.
  return s.empty() || s == "null" || s == "nan" || s == "n/a" || s == "na" || s == "-";
}

Status ParseNumber(std::string_view text, DecimalMark mark, NumberKind kind, float& value, double* exact) {
  const std::string shown = ShownField(Trim(text));
  std::string s;
  double scale = 1;
  if (!Plain(text, mark, kind, s, scale)) return Status::Failure("bad number \"" + shown + "\"");
  const char* first = s.data();
  const char* last = first + s.size();
  double parsed = 0;
  auto [end, ec] = std::from_chars(first, last, parsed, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) return Status::Failure("number \"" + shown + "\" is out of range for a 4-byte real");
  if (ec != std::errc() || end != last || !std::isfinite(parsed)) return Status::Failure("bad number \"" + shown + "\"");
  parsed *= scale;
  // The range is checked in double, before narrowing, so a scaled count such as "5e38K" is refused
  // rather than turned into infinity.
  if (std::fabs(parsed) > static_cast<double>(std::numeric_limits<float>::max())) {
    return Status::Failure("number \"" + shown + "\" is out of range for a 4-byte real");
  }
  if (exact) *exact = parsed;
  // Without a unit, the text is read straight into a float, avoiding a second rounding through
  // double. A scaled value can only come from the double product.
  if (scale == 1) {
    // Read straight to a 4-byte real: one rounding, as every layout gets.
    auto [end32, ec32] = std::from_chars(first, last, value, std::chars_format::general);
    // Any failure of this float read is reported as out of range.
    if (ec32 != std::errc() || end32 != last || !std::isfinite(value)) {
      return Status::Failure("number \"" + shown + "\" is out of range for a 4-byte real");
    }
  } else {
    value = static_cast<float>(parsed);
  }
  return Status();
}

void DecimalEvidence::Note(std::string_view text, NumberKind kind, int line) {
  // Null fields give no evidence about either mark.
  if (IsNullField(text)) return;
  double point = 0, comma = 0;
  const bool readsPoint = ValueUnder(text, DecimalMark::kPoint, kind, point);
  const bool readsComma = ValueUnder(text, DecimalMark::kComma, kind, comma);
  pointFails_ += readsPoint ? 0 : 1;
  commaFails_ += readsComma ? 0 : 1;
  // Only the first field that reads two ways is kept: "23,319" reads as 23319 with a point and
  // 23.319 with a comma.
  if (readsPoint && readsComma && point != comma && !twoWays_) {
    twoWays_ = true;
    twoWaysLine_ = line;
    twoWaysText_ = ShownField(Trim(text));
    asPoint_ = point;
    asComma_ = comma;
  }
}

DecimalMark DecimalEvidence::Decide(DecimalMark given) const {
  if (given != DecimalMark::kUnknown) return given;
  // When both marks read every number, a single two-way field leaves the mark unknown. A file of
  // plain integers only gets kPoint.
  if (pointFails_ == 0 && commaFails_ == 0) return twoWays_ ? DecimalMark::kUnknown : DecimalMark::kPoint;
  if (pointFails_ == 0) return DecimalMark::kPoint;
  if (commaFails_ == 0) return DecimalMark::kComma;
  return DecimalMark::kUnknown;
}

DecimalMark DecimalEvidence::Likelier() const {
  // The mark with fewer failures wins, and a tie goes to kPoint.
  return commaFails_ < pointFails_ ? DecimalMark::kComma : DecimalMark::kPoint;
}

Status DecimalEvidence::Refusal(const FileReport& file) const {
  // The message gives both readings, so the user can tell which --decimal matches the file.
  return Status::Failure(file.Where(twoWaysLine_) + ": \"" + twoWaysText_ + "\" reads as " + Number(asPoint_) + " or as " +
         Number(asComma_) + ", and no number of the file settles which; give --decimal . (a decimal point: " +
         Number(asPoint_) + ") or --decimal , (a decimal comma: " + Number(asComma_) + ")");
}

}  // namespace zelvora::importer
