// Number services: rounding, and numbers as text (plain and with a picture).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zelvora {

// Nearest integer, halves to even. NaN gives 0 and values beyond the range
// give its nearest end, so no conversion is ever undefined.
std::int16_t RoundToInt16(float value);
std::int32_t RoundToInt32(float value);
// The floor of a real as a real; sign as -1, 0 or 1.
float FloorOf(float value);
float SignOf(float value);
// The pixel row of a real height: floor(y + 0.5), so an exact half goes down.
inline float PixelRow(float y) { return FloorOf(y + 0.5f); }

// A plain number turned into text: a blank or a minus, then at most seven
// significant digits ("0.5", "1.5E+08"). No trailing blank.
std::string NumberText(float value);

// A number in a picture such as "####.###": rounded to its decimals and
// right-aligned; a value too wide gets "%" before it.
std::string FormatPicture(std::string_view picture, float value);

// Strict parsing of typed answers and text items: optional sign, digits, point,
// exponent. False for anything else, and for values a float cannot hold.
bool ParseReal(std::string_view text, float& value);

}  // namespace zelvora
