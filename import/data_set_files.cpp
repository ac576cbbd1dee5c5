// Encoding and inspecting the files of a data directory.
#include "import/data_set_files.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "formats/stored_dates.h"

namespace zelvora::importer {

std::string CheckDataSetName(std::string_view name) {
  if (name.empty()) return "a data-set name cannot be empty";
  if (name.size() > 64) return "a data-set name has at most 64 characters";
  if (name.front() == '.') return "a data-set name cannot start with a dot";
  for (char c : name) {
    if (c == ',') return "a data-set name cannot hold a comma: a comma ends a name in BASENAME";
    if (c == '"') return "a data-set name cannot hold a double quote";
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              std::strchr("-_.+#$&@!~", c) != nullptr;
    if (!ok || c == '\0') {
      return "a data-set name holds only letters, digits and - _ . + # $ & @ ! ~";
    }
  }
  return "";
}

void AddName(Directory& directory, const std::string& name) {
  for (const std::string& listed : directory.names) {
    if (listed == name) return;
  }
  directory.names.push_back(name);
}

uint32_t GetU32(std::string_view bytes, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

float GetFloat(std::string_view bytes, size_t at) { return formats::GetReal(bytes, at); }

void PutFloat(std::string& bytes, size_t at, float value) { formats::PutReal(bytes, at, value); }

std::string EncodeRecordFile(const std::vector<PriceRow>& rows, int fields) {
  std::vector<formats::DayFields> days;
  days.reserve(rows.size());
  for (const PriceRow& row : rows) {
    days.push_back({static_cast<float>(ShortDate(row.date)), row.open, row.high, row.low, row.close,
                    row.volume, row.openInterest});
  }
  return formats::EncodeRecordFile(days, fields);
}

RecordSummary SummarizeRecordFile(std::istream& in, float fields) {
  RecordSummary s;
  char number[32];
  std::snprintf(number, sizeof number, "%.7g", static_cast<double>(fields));
  const int length = RecordLength(fields);
  if (length == 0) {
    s.problems.push_back(std::string("fields per record ") + number +
                         " gives no record length from 1 to 32767 bytes");
    return s;
  }
  if (!(fields >= 4.0f)) {
    s.problems.push_back(std::string("fields per record ") + number +
                         " is below 4, so a record holds no close");
    return s;
  }
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0);
  if (!in || size < 2) {
    s.problems.push_back("the record file holds no count (it is empty or unreadable)");
    return s;
  }
  std::string record(static_cast<size_t>(length), '\0');
  in.read(record.data(), std::min<std::streamoff>(size, length));
  s.count = formats::GetCount(record);
  s.recordsInFile = size / length > 0 ? size / length - 1 : 0;
  if (size % length != 0) {
    s.problems.push_back("the file size " + std::to_string(size) + " is not a whole number of " +
                         std::to_string(length) + "-byte records");
  }
  if (s.count == 0) s.problems.push_back("the count is 0, so the program refuses this data set");
  if (s.count < 0) s.problems.push_back("the count is negative");
  if (s.count > s.recordsInFile) {
    s.problems.push_back("the count is " + std::to_string(s.count) + " but the file holds only " +
                         std::to_string(s.recordsInFile) + " data records");
  }
  s.scanned = static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(s.count, s.recordsInFile)));
  const formats::FieldLayout layout = formats::LayoutOf(fields);
  const size_t highAt = 4 * static_cast<size_t>(layout.high - 1);
  const size_t closeAt = 4 * static_cast<size_t>(layout.close - 1);
  bool nonFinite = false;
  s.lowest = 0;
  s.highest = 0;
  for (int r = 0; r < s.scanned; ++r) {
    in.read(record.data(), length);
    if (!in) {
      s.problems.push_back("the record file could not be read");
      s.scanned = r;
      break;
    }
    const float date = GetFloat(record, 0);
    const float high = GetFloat(record, highAt);
    const float low = GetFloat(record, highAt + 4);
    for (size_t at = 0; at <= closeAt; at += 4) {
      if (!std::isfinite(GetFloat(record, at)) && !nonFinite) {
        nonFinite = true;
        s.problems.push_back("record " + std::to_string(r + 2) +
                             " holds a value that is not a finite number");
      }
    }
    if (r == 0) {
      s.firstDate = date;
      s.lowest = low;
      s.highest = high;
    }
    s.lastDate = date;
    if (low < s.lowest) s.lowest = low;
    if (high > s.highest) s.highest = high;
  }
  return s;
}

std::string FormatShortDate(float date) { return formats::StoredDateText(date); }

}  // namespace zelvora::importer
