// Encoding and inspecting the files of a data directory.
#include "import/data_set_files.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zelvora::importer {
namespace {

struct Item {
  std::string_view text;
  int line = 0;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Splits a text file into items as the program reads them: blanks before an
// item are skipped; an item runs to a comma or a line end (LF, CR or CR LF)
// and loses its trailing blanks, or, when it starts with a double quote, to
// the next double quote, the rest up to the comma or line end being dropped.
std::vector<Item> SplitItems(std::string_view t) {
  std::vector<Item> items;
  size_t p = 0;
  int line = 1;
  auto advanceTo = [&](size_t to) {
    for (; p < to; ++p) line += t[p] == '\n';
  };
  while (p < t.size()) {
    while (p < t.size() && IsBlank(t[p])) ++p;
    Item item;
    item.line = line;
    if (p < t.size() && t[p] == '"') {
      size_t close = t.find('"', p + 1);
      size_t end = close == std::string_view::npos ? t.size() : close;
      item.text = t.substr(p + 1, end - p - 1);
      advanceTo(std::min(end + 1, t.size()));
      while (p < t.size() && t[p] != ',' && t[p] != '\n' && t[p] != '\r') ++p;
    } else {
      size_t start = p;
      while (p < t.size() && t[p] != ',' && t[p] != '\n' && t[p] != '\r') ++p;
      item.text = t.substr(start, p - start);
      while (!item.text.empty() && IsBlank(item.text.back())) item.text.remove_suffix(1);
    }
    if (p < t.size() && t[p] == '\r') ++p;
    if (p < t.size() && (t[p] == ',' || t[p] == '\n')) advanceTo(p + 1);
    items.push_back(item);
  }
  return items;
}

// An item that reads back as `text`: quoted when it holds a comma or a line
// end, or starts or ends with a blank.
std::string EncodeItem(const std::string& text) {
  bool quote = text.find_first_of(",\r\n") != std::string::npos ||
               (!text.empty() && (IsBlank(text.front()) || IsBlank(text.back())));
  return quote ? "\"" + text + "\"" : text;
}

// A number item as a real; false when the item is no number.
bool ParseNumber(std::string_view text, float& value) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

}  // namespace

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

DirectoryOutcome ParseDirectory(std::string_view text, const std::string& fileName) {
  DirectoryOutcome out;
  std::vector<Item> items = SplitItems(text);
  if (items.empty()) {
    out.error = fileName + ":1: the file is empty; it must start with the count of data sets";
    return out;
  }
  float count = 0;
  if (!ParseNumber(items[0].text, count) || count != std::floor(count) || count < 0 ||
      count > kMaxRecords) {
    out.error = fileName + ":" + std::to_string(items[0].line) + ": the count \"" +
                std::string(items[0].text) + "\" is not a whole number from 0 to 32767";
    return out;
  }
  size_t n = static_cast<size_t>(count);
  if (items.size() - 1 < n) {
    out.error = fileName + ":" + std::to_string(items.back().line) + ": the count is " +
                std::to_string(n) + " but only " + std::to_string(items.size() - 1) +
                " names follow";
    return out;
  }
  for (size_t i = 1; i < items.size(); ++i) {
    std::string item(items[i].text);  // a name may be empty, as the program reads it
    if (i <= n) {
      out.directory.names.push_back(std::move(item));
    } else if (!item.empty()) {
      out.directory.extra.push_back(std::move(item));
    }
  }
  return out;
}

std::string EncodeDirectory(const Directory& directory) {
  std::string text = std::to_string(directory.names.size()) + "\n";
  for (const std::string& name : directory.names) text += EncodeItem(name) + "\n";
  for (const std::string& item : directory.extra) text += EncodeItem(item) + "\n";
  return text;
}

void AddName(Directory& directory, const std::string& name) {
  for (const std::string& listed : directory.names) {
    if (listed == name) return;
  }
  directory.names.push_back(name);
}

std::string EncodeHeaderFile(int fields) { return std::to_string(fields) + "\n"; }

bool ParseHeaderFile(std::string_view text, float& fields, std::string& error) {
  std::vector<Item> items = SplitItems(text);
  if (items.empty() || !ParseNumber(items[0].text, fields)) {
    error = "the fields per record \"" + std::string(items.empty() ? "" : items[0].text) +
            "\" is not a number";
    return false;
  }
  return true;
}

uint32_t GetU32(std::string_view bytes, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

void PutU32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

float GetFloat(std::string_view bytes, size_t at) {
  uint32_t bits = GetU32(bytes, at);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void PutFloat(std::string& bytes, size_t at, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  PutU32(bytes, at, bits);
}

std::string EncodeRecordFile(const std::vector<PriceRow>& rows, int fields) {
  const size_t length = 4 * static_cast<size_t>(fields);
  std::string bytes((rows.size() + 1) * length, '\0');
  const uint16_t count = static_cast<uint16_t>(rows.size());
  bytes[0] = static_cast<char>(count & 0xFF);
  bytes[1] = static_cast<char>(count >> 8);
  size_t at = length;
  for (const PriceRow& row : rows) {
    std::vector<float> values;
    const float date = static_cast<float>(ShortDate(row.date));
    if (fields == 7) {
      values = {date, row.open, row.high, row.low, row.close, row.volume, row.openInterest};
    } else if (fields == 5) {
      values = {date, row.high, row.low, row.close, row.volume};
    } else {
      values = {date, row.high, row.low, row.close};
    }
    for (size_t k = 0; k < values.size(); ++k) PutFloat(bytes, at + 4 * k, values[k]);
    at += length;
  }
  return bytes;
}

int RecordLength(float fields) {
  if (!std::isfinite(fields)) return 0;
  const float length = std::nearbyint(4.0f * fields);
  if (!(length >= 1.0f && length <= 32767.0f)) return 0;
  return static_cast<int>(length);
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
  s.count = static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned char>(record[0]) |
                                                       static_cast<unsigned char>(record[1]) << 8));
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
  const bool withOpen = fields == 7.0f;
  const size_t highAt = withOpen ? 8 : 4;
  const size_t closeAt = highAt + 8;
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

std::string FormatShortDate(float date) {
  char text[32];
  if (date >= 0.0f && date <= 991231.0f && date == std::floor(date)) {
    std::snprintf(text, sizeof text, "%06d", static_cast<int>(date));
  } else {
    std::snprintf(text, sizeof text, "%.7g", static_cast<double>(date));
  }
  return text;
}

}  // namespace zelvora::importer
