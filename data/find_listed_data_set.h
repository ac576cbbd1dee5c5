// A data set as the data-set screen would offer it, found without a screen:
// its number in the listing and the records its record file reports. Used to
// check a chart asked for on the command line before any window opens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"

namespace zelvora {

struct ListedDataSet {
  std::vector<std::string> names;  // as listed, entry 0 empty: numbers index it
  int number = 0;                  // of the data set asked for, 0 when not listed
  std::int16_t available = 0;      // its records-available count: records 2..available+1
  std::string error;               // empty when the data set can be charted
};

// Reads the directory file and the data set `name` under `dataPath` the way
// the data-set screen does (the same names, the same count, the same record
// file), with every file failure reported in `error` instead of the dialog.
ListedDataSet FindListedDataSet(Files& files, const std::string& dataPath, const std::string& name);

// The data path that DEFAULT.PTH holds, read as at start; false with the
// reason when the file cannot be read.
bool ReadSavedDataPath(Files& files, std::string& dataPath, std::string& why);

}  // namespace zelvora
