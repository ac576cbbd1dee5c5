// Reading a whole data set for tools: its header file, its record file and
// the dates with their centuries. zelvora-import lists and inspects data sets
// with it; other commands read prices through it.
//
//   formats::DataSetOutcome got = formats::ReadDataSet("data/", "MSFT");
//   if (!got.error.empty()) { complain(got.error); }
//   for (const formats::DataRecord& r : got.set.records) use(r.date, r.close);
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "platform/status.h"

namespace zelvora::formats {

// One data record.
struct DataRecord {
  std::int32_t number = 0;  // the record number the program's Start and End take (2 to n+1)
  float storedDate = 0;     // field 1 as stored, YYMMDD
  std::int32_t date = 0;    // YYYYMMDD with its century; 0 when field 1 is no date
  float open = 0;           // 0 when the record holds none (F is not 7)
  float high = 0, low = 0, close = 0;
  std::vector<float> fields;  // all F fields (F rounded down), field 1 first
};

struct DataSet {
  std::string name;
  float fieldsPerRecord = 0;  // item 1 of NAME.hdr
  std::int16_t count = 0;     // bytes 1-2 of record 1: the records available
  std::int64_t recordsInFile = 0;  // whole data records the file holds after record 1
  std::vector<DataRecord> records;  // records 2 to min(count, records in file) + 1
};

struct DataSetOutcome {
  DataSet set;
  // Every fault found, each naming its file (and record); empty when the data
  // set is sound. Records read before a fault are kept, for inspection.
  std::vector<std::string> problems;
  // The problems joined by "; ": "" when the data set can be used.
  std::string error;
};

// Reads `directory` + NAME.hdr and NAME.ndx. `directory` is used as given
// when it ends in '/', else a '/' is put between ("" is the working
// directory). A data set is sound when its header gives F >= 4 with a record
// length of 1 to 32767 bytes, its count is 1 or more and no more than the
// file holds, its size is a whole number of records, every price is a finite
// number and every date a YYMMDD that moves forward under the century rule.
// Where an interrupted import left a journal, the files it names are read as
// committed (platform/directory_change.h); a reader other than zelvora-import
// holds the directory's SharedDirectoryLock around the call.
DataSetOutcome ReadDataSet(const std::string& directory, const std::string& name);

// Reads the records of a record file from `in` with `fieldsPerRecord` fields
// each, as ReadDataSet does after the header; messages name `fileName`.
DataSetOutcome ReadRecordFile(std::istream& in, const std::string& fileName, float fieldsPerRecord);

// The names listed in `directory`'s BASENAME, or why not, naming the file.
Result<std::vector<std::string>> ReadDataSetNames(const std::string& directory);

}  // namespace zelvora::formats
