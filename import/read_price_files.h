// Reads and checks every price file of a run before the data directory is
// touched, so that a slow standard input never holds up another import.
#pragma once

#include <vector>

#include "import/import_options.h"

namespace zelvora::importer {

// Fills each input's table and fields; says every error and warning on
// standard error. False when a file is refused.
bool ReadPriceFiles(std::vector<PriceInput>& inputs, const ImportOptions& options);

}  // namespace zelvora::importer
