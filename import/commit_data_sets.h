// Writes the data sets of a run's price files into the data directory and
// lists them in its BASENAME, all of them or none, under the directory's lock.
#pragma once

#include <string>
#include <vector>

#include "import/import_options.h"

namespace zelvora::importer {

// Makes the directory when it is missing, takes its lock, finishes an
// interrupted change, refuses names that clash in case with the directory's,
// and commits. Returns every reason nothing was committed, so that a batch
// hears of each bad name at once (a report, not one failure); empty on
// success.
[[nodiscard]] std::vector<std::string> CommitDataSets(const std::string& directory, const std::vector<PriceInput>& inputs);

// The path of a data set's record file, as messages show it.
std::string RecordFilePath(const std::string& directory, const std::string& name);

}  // namespace zelvora::importer
