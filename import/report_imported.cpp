// One line a data set, then the notes: an unused Adj Close column, names made
// from file names, names wider than the program's listing.
#include "import/report_imported.h"

#include <cstdio>

#include "import/commit_data_sets.h"
#include "import/data_set_files.h"

namespace zelvora::importer {
namespace {

// Joins the items with ", " between them: {"a", "b"} gives "a, b", and an empty list gives an
// empty string.
std::string JoinedList(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

}  // namespace

// One pass prints each input's line and gathers three lists. The notes follow all those lines:
// renamed names first, then unused Adj Close, then wide names, each only when its list is not
// empty. Each input must hold at least one row, since its first and last dates are read.
void ReportImported(const std::vector<PriceInput>& inputs, const ImportOptions& options) {
  std::vector<std::string> wide, unadjusted, changed;
  for (const PriceInput& in : inputs) {
    if (in.csv.table.hasAdjClose && !options.csv.adjusted) unadjusted.push_back(in.Shown());
    const std::vector<PriceRow>& rows = in.csv.table.rows;
    const long long n = static_cast<long long>(rows.size());
    // Record numbers start at 2, so n rows end at n + 1: 250 rows print "records 2 to 251".
    std::printf("%s: %s of %d fields, %s to %s (records 2 to %lld), in %s\n", in.name.c_str(),
                Counted(n, "record", "records").c_str(), in.fields, formats::IsoDateText(rows.front().date).c_str(),
                formats::IsoDateText(rows.back().date).c_str(), n + 1,
                RecordFilePath(options.directory, in.name).c_str());
    if (in.name.size() > kListingNameWidth) wide.push_back(in.name);
    if (in.nameChanged) changed.push_back(in.Shown() + " gives " + in.name);
  }
  if (!changed.empty()) {
    std::printf("note: data-set names hold letters, digits and - _ . and fit the %zu columns of the program's"
                " listing: %s (--name gives another name)\n", kListingNameWidth, JoinedList(changed).c_str());
  }
  if (!unadjusted.empty()) {
    std::printf("note: the Adj Close column of %s was not used; --adjusted scales open, high, low and close"
                " by Adj Close / Close\n", JoinedList(unadjusted).c_str());
  }
  if (!wide.empty()) {
    // One name gives "a name is ... and runs", two or more give "names are ... and run".
    std::printf("note: %s longer than %zu characters and run%s into the next column of the program's"
                " listing: %s\n", wide.size() == 1 ? "a name is" : "names are", kListingNameWidth,
                wide.size() == 1 ? "s" : "", JoinedList(wide).c_str());
  }
}

}  // namespace zelvora::importer
