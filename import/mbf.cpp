// Microsoft Binary Format to IEEE 754 single precision.
#include "import/mbf.h"

#include <cmath>

#include "import/data_set_files.h"

namespace zelvora::importer {
namespace {

bool IsShortDate(float date) {
  if (date == 0.0f) return true;  // an unused record
  if (!(date >= 101.0f && date <= 991231.0f) || date != std::floor(date)) return false;
  const int d = static_cast<int>(date);
  const int month = d / 100 % 100, day = d % 100;
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

}  // namespace

float MbfToFloat(uint32_t mbf) {
  const int exponent = static_cast<int>(mbf >> 24);
  if (exponent == 0) return 0.0f;
  const bool negative = (mbf & 0x00800000u) != 0;
  const uint32_t mantissa = (mbf & 0x007FFFFFu) | 0x00800000u;  // 1.m as a 24-bit integer
  // value = 1.m x 2^(exponent - 129) = mantissa x 2^(exponent - 129 - 23)
  const float magnitude = std::ldexp(static_cast<float>(mantissa), exponent - 152);
  return negative ? -magnitude : magnitude;
}

std::string ConvertRecordFileFromMbf(std::string& bytes, int length) {
  const size_t l = static_cast<size_t>(length);
  if (length < 4) return "a record of " + std::to_string(length) + " bytes holds no real";
  if (bytes.size() % l != 0) {
    return "the file size " + std::to_string(bytes.size()) + " is not a whole number of " +
           std::to_string(length) + "-byte records";
  }
  std::string converted = bytes;
  for (size_t record = l; record < bytes.size(); record += l) {
    for (size_t at = record; at + 4 <= record + l; at += 4) {
      PutFloat(converted, at, MbfToFloat(GetU32(bytes, at)));
    }
    if (!IsShortDate(GetFloat(converted, record))) {
      return "record " + std::to_string(record / l + 1) + " gets the date " +
             FormatShortDate(GetFloat(converted, record)) +
             ", so the file does not hold Microsoft Binary Format reals";
    }
  }
  bytes = std::move(converted);
  return "";
}

}  // namespace zelvora::importer
