// Grid specs: numbers, lists and ranges, with range values computed exactly
// in decimal and each value read as the P command's prompt reads its text.
#include "backtest/parameter_grid.h"

#include <string>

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
std::string Quoted(std::string_view text, const char* what) {
  std::string message = "'";
  message.append(text);
  message += what;  // begins with the closing quote
  return message;
}

// Sign, digits, optional point and digits, optional exponent; nothing else.
bool ParseDecimal(std::string_view text, Decimal& out, std::string& error) {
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
    if (++significant > kMaxDigits) {
      error = Quoted(text, "' has more than 30 significant digits");
      return false;
    }
    mantissa = mantissa * 10 + (c - '0');
    if (point) --exponent;
  }
  if (digits == 0) {
    error = Quoted(text, "' is not a number");
    return false;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool expNegative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) expNegative = text[i++] == '-';
    int e = 0, expDigits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i, ++expDigits) {
      if (e < 100000) e = e * 10 + (text[i] - '0');
    }
    if (expDigits == 0) {
      error = Quoted(text, "' is not a number");
      return false;
    }
    exponent += expNegative ? -e : e;
  }
  if (i != text.size()) {
    error = Quoted(text, "' is not a number");
    return false;
  }
  out = {negative ? -mantissa : mantissa, mantissa == 0 ? 0 : exponent};
  return true;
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

// The nearest single-precision real, read by the same routine as the prompt.
bool ToFloat(const Decimal& d, float& value, std::string& error, std::string_view text) {
  const std::string exact = Digits(d.mantissa) + "e" + std::to_string(d.exponent);
  if (!ParseReal(exact, value)) {
    error = Quoted(text, "' is beyond the range of a real");
    return false;
  }
  return true;
}

// A single number exactly as the prompt reads it.
bool ReadAsTyped(std::string_view text, float& value, std::string& error) {
  if (!ParseReal(text, value)) {
    error = Quoted(text, "' is beyond the range of a real");
    return false;
  }
  return true;
}

bool ParseRange(std::string_view item, std::vector<float>& values, std::string& error) {
  const std::size_t c1 = item.find(':');
  const std::size_t c2 = item.find(':', c1 + 1);
  if (c2 == std::string_view::npos || item.find(':', c2 + 1) != std::string_view::npos) {
    error = Quoted(item, "': a range is start:stop:step");
    return false;
  }
  Decimal start, stop, step;
  if (!ParseDecimal(item.substr(0, c1), start, error) ||
      !ParseDecimal(item.substr(c1 + 1, c2 - c1 - 1), stop, error) ||
      !ParseDecimal(item.substr(c2 + 1), step, error)) {
    return false;
  }
  if (step.mantissa == 0) {
    error = Quoted(item, "': the step is 0");
    return false;
  }
  int exponent = start.exponent;
  if (stop.exponent < exponent) exponent = stop.exponent;
  if (step.exponent < exponent) exponent = step.exponent;
  if (!Align(start, exponent) || !Align(stop, exponent) || !Align(step, exponent)) {
    error = Quoted(item, "': the numbers are too far apart in size");
    return false;
  }
  const Int span = stop.mantissa - start.mantissa;
  if ((span > 0 && step.mantissa < 0) || (span < 0 && step.mantissa > 0)) {
    error = Quoted(item, "': the step leads away from the stop");
    return false;
  }
  const Int count = span / step.mantissa + 1;
  if (count + static_cast<Int>(values.size()) > static_cast<Int>(kMaxAxisValues)) {
    error = Quoted(item, "' gives more than 10000000 values");
    return false;
  }
  for (Int k = 0; k < count; ++k) {
    float value = 0.0f;
    // The first value is the start as typed, so that "-0" keeps its sign.
    if (k == 0 ? !ReadAsTyped(item.substr(0, c1), value, error)
               : !ToFloat({start.mantissa + k * step.mantissa, exponent}, value, error, item)) {
      return false;
    }
    values.push_back(value);
  }
  return true;
}

}  // namespace

bool ParseGridSpec(std::string_view spec, std::vector<float>& values, std::string& error) {
  values.clear();
  if (spec.empty()) {
    error = "an empty parameter list";
    return false;
  }
  std::size_t begin = 0;
  while (true) {
    const std::size_t end = spec.find(',', begin);
    const std::string_view item = spec.substr(begin, end == std::string_view::npos ? end : end - begin);
    if (item.find(':') != std::string_view::npos) {
      if (!ParseRange(item, values, error)) return false;
    } else {
      Decimal d;
      float value = 0.0f;
      if (!ParseDecimal(item, d, error) || !ReadAsTyped(item, value, error)) return false;
      if (values.size() >= kMaxAxisValues) {
        error = "a list of more than 10000000 values";
        return false;
      }
      values.push_back(value);
    }
    if (end == std::string_view::npos) break;
    begin = end + 1;
  }
  return true;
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
