// The files of a data directory as zelvora-import writes and inspects them:
// the directory file BASENAME (the count of data sets, then one name a line),
// NAME.hdr (the fields per record F as text) and NAME.ndx (records of 4 x F
// bytes; record 1 starts with the 16-bit little-endian count of data records,
// records 2 to count+1 hold F little-endian IEEE single reals each).
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "import/price_csv.h"

namespace zelvora::importer {

// ---- Data-set names ---------------------------------------------------------

// Why `name` cannot name a data set, or "" when it can. A name is 1 to 64
// letters, digits and - _ . + # $ & @ ! ~, not starting with a dot; in
// particular it holds no comma (a comma ends an item of BASENAME), no double
// quote, no blank and no path separator.
std::string CheckDataSetName(std::string_view name);

// Names longer than this overlap the next column of the program's listing.
constexpr size_t kListingNameWidth = 9;

// ---- BASENAME ---------------------------------------------------------------

struct Directory {
  std::vector<std::string> names;  // the listed data sets, in order
  std::vector<std::string> extra;  // items after the listed names, kept as they are
};

struct DirectoryOutcome {
  Directory directory;
  std::string error;  // "FILE:LINE: what is wrong", empty on success
};

// Items end at a comma or a line end. The first item is the count, a whole
// number from 0 to 32767; the next `count` items are the names.
DirectoryOutcome ParseDirectory(std::string_view text, const std::string& fileName);
std::string EncodeDirectory(const Directory& directory);

// Adds `name` at the end of the listed names, or keeps its place when it is
// listed already.
void AddName(Directory& directory, const std::string& name);

// ---- NAME.hdr ---------------------------------------------------------------

std::string EncodeHeaderFile(int fields);

// The first item of a header file as a real. False with `error` set when it
// is not a number.
bool ParseHeaderFile(std::string_view text, float& fields, std::string& error);

// ---- NAME.ndx ---------------------------------------------------------------

// The record file of `rows` with `fields` (4, 5 or 7) reals per record:
// 4: date, high, low, close; 5: date, high, low, close, volume;
// 7: date, open, high, low, close, volume, open interest. Dates are YYMMDD.
// `rows` holds 1 to kMaxRecords rows.
std::string EncodeRecordFile(const std::vector<PriceRow>& rows, int fields);

void PutFloat(std::string& bytes, size_t at, float value);
float GetFloat(std::string_view bytes, size_t at);
uint32_t GetU32(std::string_view bytes, size_t at);
void PutU32(std::string& bytes, size_t at, uint32_t value);

// What --list shows of one record file.
struct RecordSummary {
  int count = 0;          // bytes 1-2 of record 1
  int64_t recordsInFile = 0;  // whole records after record 1
  int scanned = 0;        // data records read: min(count, recordsInFile), 0 when count < 1
  float firstDate = 0, lastDate = 0;
  float lowest = 0, highest = 0;
  std::vector<std::string> problems;
};

// The record length that `fields` gives, 4 x F rounded, or 0 when F is not
// finite or the length lies outside 1..32767.
int RecordLength(float fields);

// Reads the record file from `in` with `fields` per record. A field count
// that gives no close (F < 4) or no record length is reported as a problem.
RecordSummary SummarizeRecordFile(std::istream& in, float fields);

// A YYMMDD real as six digits, or as a plain number when it is no such date.
std::string FormatShortDate(float date);

}  // namespace zelvora::importer
