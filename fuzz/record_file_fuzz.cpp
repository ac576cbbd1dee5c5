// Fuzzes the program's record file reader: zelvora::Files over a MemoryDisk
// opens any content as a record file of any record length and reads records
// and their fields, as the loading of a window does. A record length outside
// 1..32767 is one failure; a record below 1 or past the end reads as zero
// bytes; every field read equals the bytes of the file at its place.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_check.h"
#include "platform/files.h"
#include "tests/doubles/memory_disk.h"

namespace {

// The field as the file holds it: 4 bytes, IEEE single, little-endian; 0 where
// the record or the file has no such bytes.
std::uint32_t FieldBits(const std::string& file, std::int32_t length, std::int32_t k, std::int32_t field) {
  if (k < 1 || field < 1 || static_cast<std::int64_t>(field) * 4 > length) return 0;
  const std::uint64_t at = static_cast<std::uint64_t>(k - 1) * static_cast<std::uint64_t>(length) +
                           static_cast<std::uint64_t>(field - 1) * 4;
  std::uint32_t bits = 0;
  for (int b = 3; b >= 0; --b) {
    const std::uint64_t i = at + static_cast<std::uint64_t>(b);
    const std::uint8_t byte = i < file.size() ? static_cast<std::uint8_t>(file[i]) : 0;
    bits = bits << 8 | byte;
  }
  return bits;
}

std::uint32_t BitsOf(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first two bytes choose the record length (any 16-bit value, as a
  // rounded fields-per-record times 4 can be); the rest is the file.
  const std::int32_t length = static_cast<std::int16_t>(data[0] | data[1] << 8);
  const std::string file(reinterpret_cast<const char*>(data) + 2, size - 2);
  zelvora::testing::MemoryDisk disk;
  disk.files()["data/SET.ndx"] = file;
  zelvora::Files files(disk);
  int failures = 0;
  files.ArmErrorRule([&](const zelvora::FileFailure&) {
    ++failures;
    return false;
  });

  files.OpenRecordFile("data/", "SET.ndx", length);
  const bool usable = length >= 1 && length <= 32767;
  Check(files.IsOpen() == usable && failures == (usable ? 0 : 1));
  if (!usable) {
    files.ReadRecord(1);  // not open: a failure, and the record reads as zeros
    Check(failures == 2 && files.RecordInteger() == 0 && files.RecordReal(1) == 0.0f);
    return 0;
  }

  files.ReadRecord(1);
  const std::int16_t count = files.RecordInteger();
  const std::int32_t last = static_cast<std::int32_t>(file.size()) / length + 2;
  const std::int32_t records[] = {-2147483647 - 1, -1, 0, 1, 2, count, count + 1, last - 1, last, 32767,
                                  2147483647};
  const std::int32_t fields[] = {-2147483647 - 1, -1, 0, 1, 2, 5, 7, length / 4, length / 4 + 1, 2147483647};
  for (const std::int32_t k : records) {
    files.ReadRecord(k);
    for (const std::int32_t f : fields) {
      Check(BitsOf(files.RecordReal(f)) == FieldBits(file, length, k, f));
    }
    const std::uint32_t head = FieldBits(file, length, k, 1);
    if (length >= 4) Check(files.RecordInteger() == static_cast<std::int16_t>(head & 0xFFFF));
  }
  // A window as the loading reads it: 301 consecutive records from the count
  // (fewer for long records, which every read clears whole, to keep runs short).
  const std::int32_t days = length <= 4096 ? 300 : 8;
  for (std::int32_t k = count; k <= count + days; ++k) {
    files.ReadRecord(k);
    Check(BitsOf(files.RecordReal(2)) == FieldBits(file, length, k, 2));
  }
  Check(failures == 0);
  return 0;
}
