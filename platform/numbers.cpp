// Rounding and numbers as text.
#include "platform/numbers.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zelvora {
namespace {

// Nearest integer, halves to even, kept within [lo, hi]; NaN gives 0.
template <typename Int>
Int RoundClamped(float value, float lo, float hi) {
  // The NaN test has to come first: every comparison with NaN is false, so a NaN would get past
  // both bounds and reach a cast that is undefined.
  if (std::isnan(value)) return 0;
  float r = std::nearbyint(value);  // the default rounding mode: halves to even
  // The bounds are checked after rounding: 32767.6 rounds to 32768, which is above hi, so
  // RoundToInt16 gives 32767.
  if (r < lo) return static_cast<Int>(lo);
  if (r > hi) return static_cast<Int>(hi);
  return static_cast<Int>(r);
}

}  // namespace

std::int16_t RoundToInt16(float value) {
  return RoundClamped<std::int16_t>(value, -32768.0f, 32767.0f);
}

std::int32_t RoundToInt32(float value) {
  // 2147483520 is the largest float below 2^31.
  return RoundClamped<std::int32_t>(value, -2147483648.0f, 2147483520.0f);
}

float FloorOf(float value) { return std::floor(value); }

float SignOf(float value) {
  if (value > 0.0f) return 1.0f;
  if (value < 0.0f) return -1.0f;
  return 0.0f;
}

std::string NumberText(float value) {
  // -0.0f compares equal to 0.0f, so this turns -0 into +0; otherwise signbit below would print
  // "-0".
  if (value == 0.0f) value = 0.0f;  // no "-0"
  // The digits of C's "%.7G", without its locale and format parsing: to_chars
  // gives "%.7g" exactly, and the letters (exponent, NAN, INF) are raised.
  char text[32];
  // A NaN with its sign bit set gets no minus, and fabs drops the sign before to_chars, so only
  // this line decides the sign character.
  const bool negative = std::signbit(value) && !std::isnan(value);
  // A value that is not negative starts with a blank: 0.5 gives " 0.5".
  text[0] = negative ? '-' : ' ';
  const auto end = std::to_chars(text + 1, text + sizeof text, static_cast<double>(std::fabs(value)),
                                 std::chars_format::general, 7).ptr;
  // Only the letters after the sign are raised: "1.5e+08" becomes "1.5E+08", and "nan" and "inf"
  // become "NAN" and "INF".
  for (char* c = text + 1; c != end; ++c) {
    if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
  }
  return std::string(text, end);
}

std::string FormatPicture(std::string_view picture, float value) {
  const auto point = picture.find('.');
  // The decimals are the characters after the point: in "####.###" the point is at index 4 of 8,
  // so there are 3 decimals in a width of 8.
  const int decimals = point == std::string_view::npos
                           ? 0 : static_cast<int>(picture.size() - point - 1);
  const int width = static_cast<int>(picture.size());
  char text[64];
  std::snprintf(text, sizeof text, "%*.*f", width, decimals, static_cast<double>(value));
  std::string result(text);
  // 12345.6 in "####.###" gives "12345.600", which is 9 characters against a width of 8, so the
  // result is "%12345.600".
  if (static_cast<int>(result.size()) > width) return "%" + result;
  return result;
}

// The grammar is checked by hand before strtof runs, so anything strtof would also accept, such as
// leading blanks, hex, "inf" or "nan", is refused.
bool ParseReal(std::string_view text, float& value) {
  std::size_t i = 0;
  const auto digitsAt = [&](std::size_t& pos) {
    const std::size_t start = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
    return pos - start;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t mantissa = digitsAt(i);
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digitsAt(i);
  }
  // At least one digit is needed before or after the point: "." and "+" fail, while ".5" and "5."
  // pass.
  if (mantissa == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // An exponent letter must be followed by digits, so "1e" and "1e+" fail.
    if (digitsAt(i) == 0) return false;
  }
  if (i != text.size()) return false;
  // The copy gives strtof a terminated string, which a string_view does not promise.
  const std::string copy(text);
  errno = 0;
  const float parsed = std::strtof(copy.c_str(), nullptr);
  // Only an overflow to infinity is refused; an underflow also sets ERANGE but gives a tiny value
  // or zero, and that value is kept.
  if (errno == ERANGE && std::isinf(parsed)) return false;
  value = parsed;
  return true;
}

}  // namespace zelvora
