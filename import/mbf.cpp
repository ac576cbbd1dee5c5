// Microsoft Binary Format to IEEE 754 single precision.
#include "import/mbf.h"

#include <cmath>

#include "formats/stored_dates.h"
#include "platform/file_io.h"

namespace zelvora::importer {
namespace {

// A converted field 1: a YYMMDD, or 0 in an unused record.
bool IsShortDate(float date) { return date == 0.0f || formats::IsStoredDate(date); }

}  // namespace

float MbfToFloat(uint32_t mbf) {
  // Worked example: 0x81000000 has exponent 129 and mantissa 0x800000, which is 2^23, and
  // ldexp(2^23, 129 - 152) gives 1.0.
  const int exponent = static_cast<int>(mbf >> 24);
  // An exponent of 0 means 0 whatever the sign and mantissa bits hold.
  if (exponent == 0) return 0.0f;
  const bool negative = (mbf & 0x00800000u) != 0;
  // The sign sits in bit 23, where the implied 1 goes, so the bit is masked out and then replaced
  // by the 1.
  const uint32_t mantissa = (mbf & 0x007FFFFFu) | 0x00800000u;  // 1.m as a 24-bit integer
  // value = 1.m x 2^(exponent - 129) = mantissa x 2^(exponent - 129 - 23)
  const float magnitude = std::ldexp(static_cast<float>(mantissa), exponent - 152);
  return negative ? -magnitude : magnitude;
}

Status ConvertRecordFileFromMbf(std::string& bytes, int length) {
  const size_t l = static_cast<size_t>(length);
  // Refusing lengths below 4 also rules out 0, so the modulo below never divides by zero.
  if (length < 4) return Status::Failure("a record of " + std::to_string(length) + " bytes holds no real");
  if (bytes.size() % l != 0) {
    return Status::Failure("the file size " + std::to_string(bytes.size()) + " is not a whole number of " +
                           std::to_string(length) + "-byte records");
  }
  // The work goes into a copy, so `bytes` is unchanged whenever a record fails the check.
  std::string converted = bytes;
  // Starting at offset l skips record 1. The inner bound stops before a trailing part of a record
  // shorter than 4 bytes.
  for (size_t record = l; record < bytes.size(); record += l) {
    for (size_t at = record; at + 4 <= record + l; at += 4) {
      StoreLeFloat(converted, at, MbfToFloat(LoadLe32(bytes, at)));
    }
    // The first record whose converted field 1 is neither 0 nor a stored date stops the
    // conversion. The 1-based record number is offset / l + 1.
    if (!IsShortDate(LoadLeFloat(converted, record))) {
      return Status::Failure("record " + std::to_string(record / l + 1) + " gets the date " +
                             formats::StoredDateText(LoadLeFloat(converted, record)) +
                             ", so the file does not hold Microsoft Binary Format reals");
    }
  }
  bytes = std::move(converted);
  return Status();
}

}  // namespace zelvora::importer
