// What zelvora-import adds to the data-set formats: its rule for names, its
// way of adding a name to BASENAME, and the record file of a price table.
// The formats themselves (BASENAME, NAME.hdr, NAME.ndx) are in
// formats/data_set_format.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/data_set_format.h"
#include "import/price_csv.h"
#include "platform/status.h"

namespace zelvora::importer {

// ---- Data-set names ---------------------------------------------------------

// Whether `name` can name a data set, and why not. A name is 1 to 64
// letters, digits and - _ . + # $ & @ ! ~, not starting with a dot; in
// particular it holds no comma (a comma ends an item of BASENAME), no double
// quote, no blank and no path separator.
Status CheckDataSetName(std::string_view name);

// Names longer than this overlap the next column of the program's listing.
constexpr size_t kListingNameWidth = 9;

// Adds `name` at the end of the listed names, or keeps its place when it is
// listed already.
void AddName(formats::Directory& directory, const std::string& name);

// ---- NAME.ndx ---------------------------------------------------------------

// The record file of `rows` with `fields` (4, 5 or 7) reals per record:
// 4: date, high, low, close; 5: date, high, low, close, volume;
// 7: date, open, high, low, close, volume, open interest. Dates are YYMMDD.
// `rows` holds 1 to formats::kMostRecords rows.
std::string EncodeRecordFile(const std::vector<PriceRow>& rows, int fields);

}  // namespace zelvora::importer
