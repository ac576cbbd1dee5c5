// Whether a price history can be stored so that every tool reads its dates
// back: a data set stores two-digit years, and the tools read the newest
// record in 1969-2068 and walk back through the records (see
// formats/stored_dates.h). So the newest date must lie in 1969-2068 and the
// history must span less than 100 years.
#pragma once

#include <string>
#include <vector>

#include "import/price_csv.h"
#include "platform/status.h"

namespace zelvora::importer {

// Whether `rows` (sorted by date, at least one) from `file` can be stored, and
// if not why, with what to do. A history that spans 100 years or more names the
// --since DATE that keeps the most of it.
Status CheckStoredForm(const std::vector<PriceRow>& rows, const std::string& file);

}  // namespace zelvora::importer
