// Encoding and inspecting the files of a data directory.
#include "import/data_set_files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "formats/stored_dates.h"

namespace zelvora::importer {

Status CheckDataSetName(std::string_view name) {
  if (name.empty()) return Status::Failure("a data-set name cannot be empty");
  // Every allowed character is one byte, so the byte limit is also a character limit.
  if (name.size() > 64) return Status::Failure("a data-set name has at most 64 characters");
  if (name.front() == '.') return Status::Failure("a data-set name cannot start with a dot");
  for (char c : name) {
    if (c == ',') return Status::Failure("a data-set name cannot hold a comma: a comma ends a name in BASENAME");
    if (c == '"') return Status::Failure("a data-set name cannot hold a double quote");
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              std::strchr("-_.+#$&@!~", c) != nullptr;
    // strchr finds the terminating null of its set, so it alone would accept '\0'; the explicit
    // test refuses an embedded null.
    if (!ok || c == '\0') return Status::Failure("a data-set name holds only letters, digits and - _ . + # $ & @ ! ~");
  }
  return Status();
}

void AddName(formats::Directory& directory, const std::string& name) {
  for (const std::string& listed : directory.names) {
    // A name already listed, matched exactly and with case, keeps its place, so importing it again
    // neither reorders BASENAME nor lists it twice.
    if (listed == name) return;
  }
  directory.names.push_back(name);
}

std::string EncodeRecordFile(const std::vector<PriceRow>& rows, int fields) {
  std::vector<formats::DayFields> days;
  days.reserve(rows.size());
  for (const PriceRow& row : rows) {
    // Each row becomes seven values, with the date passed through StoredDateOf and held as a
    // float; the field count is passed on with them.
    days.push_back({static_cast<float>(formats::StoredDateOf(row.date)), row.open, row.high, row.low, row.close,
                    row.volume, row.openInterest});
  }
  return formats::EncodeRecordFile(days, fields);
}

}  // namespace zelvora::importer
