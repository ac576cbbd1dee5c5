// The checks of a price file's rows taken together: one row a day (a file
// of several rows a day is intraday and refused; the same time on every row,
// or instants whose UTC dates differ, make a daily file), a repeated row
// left out, a repeated date refused, the rows in date order. What the
// two-digit years of the stored dates can hold is check_stored_form.h's.
#pragma once

#include <vector>

#include "import/message_text.h"
#include "import/price_row_checks.h"

namespace zelvora::importer {

// Sorts `rows` by date and checks them; refusals and warnings go to `report`.
void CheckPriceTable(std::vector<ReadRow>& rows, FileReport& report);

}  // namespace zelvora::importer
