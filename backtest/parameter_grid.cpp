// Grid specs: numbers, lists and ranges, with range values computed exactly
// in decimal and each value read as the P command's prompt reads its text.
#include "backtest/parameter_grid.h"

#include <string>
#include <utility>

#include "platform/numbers.h"

namespace zelvora::backtest {
namespace {

using Int = __int128;

// mantissa x 10^exponent, exactly.
struct Decimal {
  Int mantissa = 0;
  int exponent = 0;
};

constexpr int kMaxDigits = 30;       // significant digits kept exactly
constexpr Int kLimit = Int{1} << 120;  // aligned mantissas stay below this

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "'TEXT'" and what is wrong with it, built by appending (GCC 12 at -O3
// falsely warns of an overlap in the chained + form).
Status Refused(std::string_view text, const char* what) {
  std::string message = "'";
  message.append(text);
  message += what;  // begins with the closing quote
  return Status::Failure(std::move(message));
}

// Sign, digits, optional point and digits, optional exponent; nothing else.
Result<Decimal> ParseDecimal(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  Int mantissa = 0;
  int exponent = 0, digits = 0, significant = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (!IsDigit(c)) break;
    ++digits;
    if (mantissa == 0 && c == '0') {
      if (point) --exponent;
      continue;
    }
    if (++significant > kMaxDigits) return Refused(text, "' has more than 30 significant digits");
    mantissa = mantissa * 10 + (c - '0');
    if (point) --exponent;
  }
  if (digits == 0) return Refused(text, "' is not a number");
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool expNegative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) expNegative = text[i++] == '-';
    int e = 0, expDigits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i, ++expDigits) {
      if (e < 100000) e = e * 10 + (text[i] - '0');
    }
    if (expDigits == 0) return Refused(text, "' is not a number");
    exponent += expNegative ? -e : e;
  }
  if (i != text.size()) return Refused(text, "' is not a number");
  return Decimal{negative ? -mantissa : mantissa, mantissa == 0 ? 0 : exponent};
}

// Brings `d` to the smaller `exponent`; false if the mantissa grows too big.
bool Align(Decimal& d, int exponent) {
  while (d.exponent > exponent) {
    if (d.mantissa >= kLimit / 10 || d.mantissa <= -kLimit / 10) return false;
    d.mantissa *= 10;
    --d.exponent;
  }
  return true;
}

std::string Digits(Int value) {
  std::string text;
  const bool negative = value < 0;
  if (negative) value = -value;
  do {
    text.insert(text.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value != 0);
  return negative ? "-" + text : text;
}

// The nearest single-precision real, read by the same routine as the prompt;
// `text` is the item it came from, named in the message.
Result<float> ToFloat(const Decimal& d, std::string_view text) {
  const std::string exact = Digits(d.mantissa) + "e" + std::to_string(d.exponent);
  float value = 0.0f;
  if (!ParseReal(exact, value)) return Refused(text, "' is beyond the range of a real");
  return value;
}

// A single number exactly as the prompt reads it.
Result<float> ReadAsTyped(std::string_view text) {
  float value = 0.0f;
  if (!ParseReal(text, value)) return Refused(text, "' is beyond the range of a real");
  return value;
}

// Appends the values of the range `item` to `values`.
Status ParseRange(std::string_view item, std::vector<float>& values) {
  const std::size_t c1 = item.find(':');
  const std::size_t c2 = item.find(':', c1 + 1);
  if (c2 == std::string_view::npos || item.find(':', c2 + 1) != std::string_view::npos) {
    return Refused(item, "': a range is start:stop:step");
  }
  Decimal ends[3];  // start, stop, step
  const std::string_view texts[3] = {item.substr(0, c1), item.substr(c1 + 1, c2 - c1 - 1), item.substr(c2 + 1)};
  for (int i = 0; i < 3; ++i) {
    Result<Decimal> decimal = ParseDecimal(texts[i]);
    if (!decimal.ok()) return decimal.status();
    ends[i] = decimal.value();
  }
  auto& [start, stop, step] = ends;
  if (step.mantissa == 0) return Refused(item, "': the step is 0");
  int exponent = start.exponent;
  if (stop.exponent < exponent) exponent = stop.exponent;
  if (step.exponent < exponent) exponent = step.exponent;
  if (!Align(start, exponent) || !Align(stop, exponent) || !Align(step, exponent)) {
    return Refused(item, "': the numbers are too far apart in size");
  }
  const Int span = stop.mantissa - start.mantissa;
  if ((span > 0 && step.mantissa < 0) || (span < 0 && step.mantissa > 0)) {
    return Refused(item, "': the step leads away from the stop");
  }
  const Int count = span / step.mantissa + 1;
  if (count + static_cast<Int>(values.size()) > static_cast<Int>(kMaxAxisValues)) {
    return Refused(item, "' gives more than 10000000 values");
  }
  for (Int k = 0; k < count; ++k) {
    // The first value is the start as typed, so that "-0" keeps its sign.
    const Result<float> value =
        k == 0 ? ReadAsTyped(texts[0]) : ToFloat({start.mantissa + k * step.mantissa, exponent}, item);
    if (!value.ok()) return value.status();
    values.push_back(value.value());
  }
  return Status();
}

}  // namespace

Result<std::vector<float>> ParseGridSpec(std::string_view spec) {
  if (spec.empty()) return Status::Failure("an empty parameter list");
  std::vector<float> values;
  std::size_t begin = 0;
  while (true) {
    const std::size_t end = spec.find(',', begin);
    const std::string_view item = spec.substr(begin, end == std::string_view::npos ? end : end - begin);
    if (item.find(':') != std::string_view::npos) {
      if (Status range = ParseRange(item, values); !range.ok()) return range;
    } else {
      if (Result<Decimal> decimal = ParseDecimal(item); !decimal.ok()) return decimal.status();
      const Result<float> value = ReadAsTyped(item);
      if (!value.ok()) return value.status();
      if (values.size() >= kMaxAxisValues) return Status::Failure("a list of more than 10000000 values");
      values.push_back(value.value());
    }
    if (end == std::string_view::npos) break;
    begin = end + 1;
  }
  return values;
}


bool Grid::CheckedSize(std::uint64_t& size) const {
  const unsigned __int128 product =
      static_cast<unsigned __int128>(x.size()) * y.size() * z.size();
  if (product > kMostCombinations) return false;
  size = static_cast<std::uint64_t>(product);
  return true;
}

std::string Grid::SizeText() const {
  // At most 10^7 values an axis: the product stays below 2^128.
  unsigned __int128 product = static_cast<unsigned __int128>(x.size()) * y.size() * z.size();
  std::string text;
  do {
    text.insert(text.begin(), static_cast<char>('0' + static_cast<int>(product % 10)));
    product /= 10;
  } while (product != 0);
  return text;
}

}  // namespace zelvora::backtest
