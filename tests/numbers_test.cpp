// Plain numbers, pictures, rounding and the parsing of typed numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/numbers.h"

namespace zelvora {
namespace {

// The first character is a blank, or a minus for a negative value, and -0 also gets a blank; up to
// seven significant digits follow, and exponent form is used beyond that, as 12345678 gives "
// 1.234568E+07".
TEST(NumberText, BlankOrMinusThenSevenSignificantDigits) {
  struct Case {
    float value;
    const char* text;
  } cases[] = {
      {0.0f, " 0"},          {-0.0f, " 0"},        {5.0f, " 5"},          {-5.0f, "-5"},
      {0.5f, " 0.5"},        {-0.25f, "-0.25"},    {0.13f, " 0.13"},      {249.0f, " 249"},
      {123.4567f, " 123.4567"}, {1234567.0f, " 1234567"}, {12345678.0f, " 1.234568E+07"},
      {150000000.0f, " 1.5E+08"}, {0.00001f, " 1E-05"}, {1000000.0f, " 1000000"},
      {-1000000.0f, "-1000000"}, {10102.0f, " 10102"},  {2.0f / 3.0f, " 0.6666667"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberText(c.value), c.text) << c.value;
}

// The digits are C's "%.7G" for every kind of float: whole, fractional,
// exponent forms, the smallest and largest, NaN and infinities.
TEST(NumberText, AgreesWithCFormattingOverManyValues) {
  // These cover the extreme floats, both infinities and NaN, values that round at the seventh
  // digit (9999999.5 and 99999995), and the two sides of the switch to exponent form: 0.0001 stays
  // fixed, while 0.00009999999 becomes 9.999999E-05.
  std::vector<float> values = {std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::min(),
                               std::numeric_limits<float>::max(), std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(), std::nanf(""), 9999999.5f, 0.0001f,
                               0.00009999999f, 99999995.0f};
  std::uint32_t bits = 12345;
  for (int i = 0; i < 200000; ++i) {
    // Each step of this linear congruential sequence adds two values: the raw bit pattern, which
    // can be a subnormal, infinity or NaN, and a hundredths value from -10000 to 10000, since bits
    // % 2000001 minus 1000000 lies in ±1000000.
    bits = bits * 1664525u + 1013904223u;  // a fixed sequence of float bit patterns
    float value;
    std::memcpy(&value, &bits, sizeof value);
    values.push_back(value);
    values.push_back(static_cast<float>(static_cast<int>(bits % 2000001) - 1000000) / 100.0f);
  }
  for (float value : values) {
    char digits[64];
    // The reference is built from the absolute value so that the sign character is compared on its
    // own.
    std::snprintf(digits, sizeof digits, "%.7G", static_cast<double>(std::fabs(value)));
    // A minus is expected only for a negative number; negative NaN and -0 get a blank.
    const bool negative = std::signbit(value) && !std::isnan(value) && value != 0.0f;
    ASSERT_EQ(NumberText(value), (negative ? "-" : " ") + std::string(digits)) << value;
  }
}

// Each # holds one digit, and the minus takes one of the places before the point. The value is
// rounded to the picture's decimals and right-aligned. A value that does not fit is printed in
// full after a %, as -1000 in "####.###" gives "%-1000.000", while -99.99 just fits "###.##".
TEST(FormatPicture, RoundsRightAlignsAndMarksOverflow) {
  struct Case {
    const char* picture;
    float value;
    const char* text;
  } cases[] = {
      {"####.###", 103.0f, " 103.000"},  {"####.###", -1.5f, "  -1.500"},
      {"####.###", 0.1f, "   0.100"},    {"####.###", 9999.999f, "9999.999"},
      {"####.###", 12345.0f, "%12345.000"}, {"####.###", -1000.0f, "%-1000.000"},
      {"#####.##", -66.666664f, "  -66.67"}, {"#####.##", 0.1f, "    0.10"},
      {"#####.##", 2.9126213f, "    2.91"}, {"####.##", 0.0f, "   0.00"},
      {"###.##", 50.0f, " 50.00"},         {"###.##", -100.0f, "%-100.00"}, {"###.##", -99.99f, "-99.99"},
      {"###.##", 1e30f, "%1000000015047466219876688855040.00"},
      {"####.###", 0.0004f, "   0.000"},   {"####.###", 1.9996f, "   2.000"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatPicture(c.picture, c.value), c.text) << c.picture << " " << c.value;
}

TEST(Rounding, HalvesToEvenAndGuardedConversions) {
  // Ties go to the even integer, so 72.5 gives 72. Out-of-range values saturate at the int16
  // limits, NaN gives 0, and infinity gives 2147483520, the largest float below 2^31.
  EXPECT_EQ(RoundToInt16(2.5f), 2);
  EXPECT_EQ(RoundToInt16(3.5f), 4);
  EXPECT_EQ(RoundToInt16(-2.5f), -2);
  EXPECT_EQ(RoundToInt16(72.5f), 72);
  EXPECT_EQ(RoundToInt16(640.0f / 256.0f), 2);
  EXPECT_EQ(RoundToInt16(1e9f), 32767);
  EXPECT_EQ(RoundToInt16(-1e9f), -32768);
  EXPECT_EQ(RoundToInt16(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(RoundToInt32(std::numeric_limits<float>::infinity()), 2147483520);
  EXPECT_EQ(FloorOf(-0.5f), -1.0f);
  EXPECT_EQ(SignOf(-3.0f), -1.0f);
  EXPECT_EQ(SignOf(0.0f), 0.0f);
}

// A number takes an optional sign, then digits with at most one point and at least one digit, then
// an optional exponent that must have digits. Hex, nan, inf, spaces, trailing letters and values
// beyond float range such as 1e40 are refused.
TEST(ParseReal, AcceptsPlainNumbersOnly) {
  struct Case {
    const char* text;
    bool ok;
    float value;
  } cases[] = {
      {"12", true, 12.0f},   {"-3", true, -3.0f},   {"+4.5", true, 4.5f}, {".5", true, 0.5f},
      {"5.", true, 5.0f},    {"1e30", true, 1e30f}, {"1E-3", true, 1e-3f},
      {"", false, 0},        {"-", false, 0},       {".", false, 0},      {"1e", false, 0},
      {"abc", false, 0},     {"1 2", false, 0},     {"nan", false, 0},    {"inf", false, 0},
      {"0x10", false, 0},    {"1e40", false, 0},    {"12a", false, 0},
  };
  for (const auto& c : cases) {
    // The value is preset so that a successful parse visibly overwrites it; after a refusal the
    // value is not checked.
    float value = -99.0f;
    EXPECT_EQ(ParseReal(c.text, value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

}  // namespace
}  // namespace zelvora
