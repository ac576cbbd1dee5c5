// zelvora-import's main command: reads every CSV file given, checks it, and
// commits them all as data sets of the directory at once, or none.
#pragma once

#include "import/import_options.h"

namespace zelvora::importer {

// Returns the exit status; says on standard error what it refused.
int ImportPriceFiles(const ImportOptions& options);

}  // namespace zelvora::importer
