// The data-set names of the price files of one run: --name, or a name made
// from each file's name. Every bad or clashing name of a batch is reported
// at once, before any file is read.
#pragma once

#include <string>
#include <vector>

#include "import/import_options.h"

namespace zelvora::importer {

// The data-set name a file gives: its base name without .csv, .tsv or .txt
// and a leading ^, in upper case, with each run of other characters than
// letters, digits, - and . made one _ (EURUSD=X -> EURUSD_X, AAPL (1) ->
// AAPL_1), cut to the width of the program's listing. "" when nothing is left.
std::string DefaultName(const std::string& path);

// The inputs of `options.files` with their names; `problems` gets every
// name that will not do, and is empty when all will.
std::vector<PriceInput> NamePriceFiles(const ImportOptions& options, std::vector<std::string>& problems);

}  // namespace zelvora::importer
