// BASENAME, header and record files: items, layout and encoding.
#include "formats/data_set_format.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/assert.h"
#include "platform/file_io.h"
#include "platform/numbers.h"
#include "platform/text_items.h"

namespace zelvora::formats {
namespace {

// Only spaces and tabs; line ends are tested separately in EncodeItem.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The line is kept for error messages; `text` views the parsed text, which must outlive the items.
struct Item {
  std::string_view text;
  int line = 0;
};

std::vector<Item> SplitItems(std::string_view text) {
  std::vector<Item> items;
  TextItemCursor at;
  while (at.pos < text.size()) {
    const int line = at.line;  // blanks before an item hold no line end
    items.push_back({NextTextItem(text, at), line});
  }
  return items;
}

}  // namespace

Result<Directory> ParseDirectory(std::string_view text, const std::string& fileName) {
  const std::vector<Item> items = SplitItems(text);
  if (items.empty()) {
    return Status::Failure(fileName + ":1: the file is empty; it must start with the count of data sets");
  }
  float count = 0;
  if (!ParseReal(items[0].text, count) || count != std::floor(count) || count < 0 ||
      count > kMostRecords) {
    return Status::Failure(fileName + ":" + std::to_string(items[0].line) + ": the count \"" +
                           std::string(items[0].text) + "\" is not a whole number from 0 to 32767");
  }
  const auto n = static_cast<std::size_t>(count);
  // items is not empty here, so size() - 1 cannot wrap; a count of 3 with 2 names reports "only 2
  // names follow" at the last item's line.
  if (items.size() - 1 < n) {
    return Status::Failure(fileName + ":" + std::to_string(items.back().line) + ": the count is " +
                           std::to_string(n) + " but only " + std::to_string(items.size() - 1) +
                           " names follow");
  }
  Directory directory;
  // Names within the count are kept even when empty; items past the count are kept in `extra` only
  // when not empty.
  for (std::size_t i = 1; i < items.size(); ++i) {
    std::string item(items[i].text);  // a name may be empty, as the program reads it
    if (i <= n) {
      directory.names.push_back(std::move(item));
    } else if (!item.empty()) {
      directory.extra.push_back(std::move(item));
    }
  }
  return directory;
}

std::string EncodeItem(const std::string& text) {
  // Items with a comma, a line end, or a leading or trailing blank are quoted: " AB" is written as
  // "\" AB\"".
  const bool quote = text.find_first_of(",\r\n") != std::string::npos ||
                     (!text.empty() && (IsBlank(text.front()) || IsBlank(text.back())));
  return quote ? "\"" + text + "\"" : text;
}

std::string EncodeDirectory(const Directory& directory) {
  // The count written is names.size() and the extras follow the names, so ParseDirectory reads
  // them back into `extra`.
  std::string text = std::to_string(directory.names.size()) + "\n";
  for (const std::string& name : directory.names) text += EncodeItem(name) + "\n";
  for (const std::string& item : directory.extra) text += EncodeItem(item) + "\n";
  return text;
}

std::string EncodeHeaderFile(int fields) { return std::to_string(fields) + "\n"; }

// Only the first item is read and no range is checked here; FieldsProblem judges the value.
Result<float> ParseHeaderFile(std::string_view text) {
  TextItemCursor at;
  const std::string_view item = NextTextItem(text, at);
  float fields = 0;
  if (!ParseReal(item, fields)) {
    return Status::Failure("the fields per record \"" + std::string(item) + "\" is not a number");
  }
  return fields;
}

std::int32_t RecordLength(float fields) {
  const std::int32_t length = RecordLengthOf(fields);
  // 0 marks a length outside the allowed range; callers test for it.
  return IsRecordLength(length) ? length : 0;
}

FieldLayout LayoutOf(float fields) {
  // Only F = 7 lays out an open field; every other F gets the default layout.
  if (fields == 7.0f) return FieldLayout{1, 2, 3, 4, 5};
  return FieldLayout{};
}

std::int16_t GetCount(std::string_view record) {
  if (record.size() < 2) return 0;
  // The count is the first two bytes, little-endian and signed, so FF FF reads as -1.
  return static_cast<std::int16_t>(LoadLe16(record, 0));
}

std::string EncodeRecordFile(const std::vector<DayFields>& days, int fields) {
  ZELVORA_ASSERT(!days.empty() && days.size() <= static_cast<std::size_t>(kMostRecords));
  ZELVORA_ASSERT(IsWrittenLayout(static_cast<float>(fields)));
  const std::size_t length = 4 * static_cast<std::size_t>(fields);
  // Record 1 holds the day count in its first 2 bytes and zeros after; each day then takes 4 *
  // fields bytes, with F = 5 dropping open and open interest and F = 4 also volume.
  std::string bytes((days.size() + 1) * length, '\0');
  StoreLe16(bytes, 0, static_cast<std::uint16_t>(days.size()));
  std::size_t at = length;
  for (const DayFields& d : days) {
    std::vector<float> values;
    if (fields == 7) {
      values = {d.date, d.open, d.high, d.low, d.close, d.volume, d.openInterest};
    } else if (fields == 5) {
      values = {d.date, d.high, d.low, d.close, d.volume};
    } else {
      values = {d.date, d.high, d.low, d.close};
    }
    for (std::size_t k = 0; k < values.size(); ++k) StoreLeFloat(bytes, at + 4 * k, values[k]);
    at += length;
  }
  return bytes;
}

std::string StoredRealText(float value) {
  char text[32];
  // %.7g prints 3.5 as "3.5" and 1e10 as "1e+10".
  std::snprintf(text, sizeof text, "%.7g", static_cast<double>(value));
  return text;
}

}  // namespace zelvora::formats
