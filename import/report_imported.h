// What zelvora-import says on standard output after a commit: each data set
// made, with its records and dates, and the notes the run calls for.
#pragma once

#include <vector>

#include "import/import_options.h"

namespace zelvora::importer {

void ReportImported(const std::vector<PriceInput>& inputs, const ImportOptions& options);

}  // namespace zelvora::importer
