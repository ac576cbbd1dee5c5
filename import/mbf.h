// Microsoft Binary Format single-precision reals, as older record files hold
// them: 4 bytes little-endian; the last byte is the exponent (bias 129, 0
// means the value 0), the top bit of the third byte the sign, and the 23 bits
// below it the mantissa after an implied leading 1.
#pragma once

#include <cstdint>
#include <string>

#include "platform/status.h"

namespace zelvora::importer {

// The IEEE single of an MBF value given as its 4 bytes read little-endian.
// Every MBF value has one; the smallest magnitudes round into IEEE subnormals.
float MbfToFloat(uint32_t mbf);

// Converts every 4-byte field of the data records (record 2 on) of the record
// file `bytes` with record length `length` from MBF to IEEE. Record 1 (the
// count) is kept as it is, and so are the bytes past the last whole field of
// a record. Fails, leaving `bytes` as they were, when its size is not a
// whole number of records, or a converted date (field 1) is not a YYMMDD
// date, which means the file does not hold MBF reals.
Status ConvertRecordFileFromMbf(std::string& bytes, int length);

}  // namespace zelvora::importer
