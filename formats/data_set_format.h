// The files of a data directory, as the program reads them and the tools
// write and inspect them:
//   BASENAME  text items: the count of data sets, then that many names;
//   NAME.hdr  text items: the fields per record F (a real);
//   NAME.ndx  records of round(4 x F) bytes, 1 to 32767. Record 1 starts with
//             the records-available count n (16-bit signed, little-endian);
//             records 2 to n+1 hold F little-endian IEEE single reals each:
//             date (YYMMDD), [open when F = 7 exactly], high, low, close, ...
// No console, no screen: used by zelvora-import and zelvora-backtest.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace zelvora::formats {

inline constexpr const char* kDirectoryFile = "BASENAME";
inline std::string HeaderFileName(std::string_view name) { return std::string(name) + ".hdr"; }
inline std::string RecordFileName(std::string_view name) { return std::string(name) + ".ndx"; }

// The text files of a data directory (BASENAME, NAME.hdr) are small; a larger
// file is no such file, and is not read.
constexpr std::size_t kLargestTextFile = 16u << 20;

// A data set holds at most this many data records: n is a 16-bit signed integer.
constexpr int kMostRecords = 32767;

// A stored real (the fields per record, a date field that holds no date) as
// the tools print it: at most seven significant digits with no blank before
// them ("7", "4.5", "1e+10"). The program's screens use NumberText instead.
std::string StoredRealText(float value);

// ---- BASENAME ---------------------------------------------------------------

struct Directory {
  std::vector<std::string> names;  // the listed data sets, in order (data set k is names[k-1])
  std::vector<std::string> extra;  // non-empty items after the listed names, kept as they are
};

// The count is a whole number from 0 to 32767 and that many names follow; a
// failure says "FILE:LINE: what is wrong".
Result<Directory> ParseDirectory(std::string_view text, const std::string& fileName);
std::string EncodeDirectory(const Directory& directory);

// An item that reads back as `text`: quoted when it holds a comma or a line
// end, or starts or ends with a blank.
std::string EncodeItem(const std::string& text);

// ---- NAME.hdr ---------------------------------------------------------------

std::string EncodeHeaderFile(int fields);
// The first item as a real: the fields per record.
Result<float> ParseHeaderFile(std::string_view text);

// ---- NAME.ndx ---------------------------------------------------------------

// The record length of F fields, or 0 when it lies outside 1..32767.
std::int32_t RecordLength(float fields);

// Where the prices stand in a data record (fields numbered from 1); open is 0
// when the record holds none (F is not exactly 7).
struct FieldLayout {
  int date = 1, open = 0, high = 2, low = 3, close = 4;
};
FieldLayout LayoutOf(float fields);

// The layouts zelvora-import writes (EncodeRecordFile): F of 4, 5 or 7.
inline bool IsWrittenLayout(float fields) { return fields == 4.0f || fields == 5.0f || fields == 7.0f; }

// A chart's window of records: its end at most this many records after its
// start (301 records). The data-set screen asks for it, and the tools that
// name a chart's records (zelvora --chart, the backtest's chart command)
// keep to it.
constexpr std::int32_t kWidestWindow = 300;

// A record holds a close only when F is at least 4, an open only when F is 7.
inline bool HoldsClose(float fields) { return fields >= 4.0f; }
inline bool HoldsOpen(float fields) { return LayoutOf(fields).open != 0; }

// The records-available count at the start of record 1 (its fields are read
// with LoadLeFloat of platform/file_io.h).
std::int16_t GetCount(std::string_view record);

// One trading day as a record stores it. F = 7: date, open, high, low, close,
// volume, open interest; F = 5: date, high, low, close, volume; F = 4: date,
// high, low, close.
struct DayFields {
  float date = 0;  // YYMMDD
  float open = 0, high = 0, low = 0, close = 0, volume = 0, openInterest = 0;
};

// The record file of `days` (1 to kMostRecords) with F = 4, 5 or 7.
std::string EncodeRecordFile(const std::vector<DayFields>& days, int fields);

}  // namespace zelvora::formats
