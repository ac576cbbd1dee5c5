// zelvora-import's main command: reads every CSV file given, checks it, and
// commits them all as data sets of the directory at once, or none.
#pragma once

#include <string>
#include <vector>

#include "import/price_csv.h"

namespace zelvora::importer {

struct ImportOptions {
  std::string directory, name;
  int fields = 0;
  CsvOptions csv;
  std::vector<std::string> files;
};

// Returns the exit status; says on standard error what it refused.
int ImportPriceFiles(const ImportOptions& options);

}  // namespace zelvora::importer
