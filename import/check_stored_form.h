// Whether a price history can be stored so that every tool reads its dates
// back: a data set stores two-digit years, and the tools read the newest
// record in 1969-2068 and walk back through the records (see
// formats/stored_dates.h). So the newest date must lie in 1969-2068 and the
// history must span less than 100 years.
#pragma once

#include <string>
#include <vector>

#include "import/price_csv.h"

namespace zelvora::importer {

// Why `rows` (sorted by date, at least one) from `file` cannot be stored, with
// what to do, or "". A history that spans 100 years or more names the
// --since DATE that keeps the most of it.
std::string CheckStoredForm(const std::vector<PriceRow>& rows, const std::string& file);

}  // namespace zelvora::importer
