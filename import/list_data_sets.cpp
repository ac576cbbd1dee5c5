/*
 * Runs the two inspecting commands. Each holds the directory lock from LockAndRecover until it
 * returns, reads data sets with formats::ReadDataSet, and prints to standard output. Each turns
 * any problem the reader reports into a failing exit status. ListDataSets first scans all names to
 * size the name column, then prints one row per set: its field count, record count, record range,
 * first and last dates, and the lowest low and highest high. ListDates prints every record of one
 * named set.
 */
#include "import/list_data_sets.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "formats/data_set.h"
#include "formats/stored_dates.h"
#include "import/command_messages.h"
#include "import/data_directory.h"
#include "import/data_set_files.h"

namespace zelvora::importer {
int ListDataSets(const std::string& directory) {
  DirectoryLock lock;
  if (Status locked = LockAndRecover(directory, lock, true); !locked.ok()) return Failed(locked);
  const Result<std::vector<std::string>> listed = formats::ReadDataSetNames(directory);
  if (!listed.ok()) return Failed(listed.status());
  // The column starts at 4 wide so it is never narrower than the "name" header. With the names AB
  // and EURUSD_X it becomes 8.
  size_t width = 4;
  for (const std::string& name : listed.value()) width = std::max(width, Shown(name).size());
  // printf's * width takes an int, not a size_t.
  const int w = static_cast<int>(width);
  std::printf("%-4s %-*s %6s %7s %-13s %-10s %-10s %12s %12s\n", "no.", w, "name", "fields", "records",
              "start..end", "first", "last", "lowest", "highest");
  std::vector<std::string> faulty;
  int number = 0;
  for (const std::string& name : listed.value()) {
    ++number;
    const formats::DataSetOutcome got = formats::ReadDataSet(directory, name);
    const formats::DataSet& set = got.set;
    const std::string shownName = Shown(name);
    // An empty set has no front() or back(), so its range, dates and extremes print as "-".
    if (!set.records.empty()) {
      // Seeding from the first record, rather than from 0, keeps a set whose prices are all above
      // 0 from showing 0 as its lowest.
      float lowest = set.records.front().low, highest = set.records.front().high;
      for (const formats::DataRecord& r : set.records) {
        lowest = std::min(lowest, r.low);
        highest = std::max(highest, r.high);
      }
      // Data records start at record 2, so the range runs from 2 to the number of the last record
      // read.
      const std::string range = "2.." + std::to_string(set.records.back().number);
      std::printf("%-4d %-*s %6s %7d %-13s %-10s %-10s %12.7g %12.7g\n", number, w, shownName.c_str(),
                  formats::StoredRealText(set.fieldsPerRecord).c_str(), set.count, range.c_str(),
                  formats::IsoDateText(set.records.front().date).c_str(),
                  formats::IsoDateText(set.records.back().date).c_str(), static_cast<double>(lowest),
                  static_cast<double>(highest));
    } else {
      std::printf("%-4d %-*s %6s %7d %-13s %-10s %-10s %12s %12s\n", number, w, shownName.c_str(),
                  formats::StoredRealText(set.fieldsPerRecord).c_str(), set.count, "-", "-", "-", "-", "-");
    }
    // A set's problems are printed under its row even when some records were read, and the set is
    // counted as faulty.
    for (const std::string& p : got.problems) std::printf("     problem: %s\n", Shown(p).c_str());
    if (!got.problems.empty()) faulty.push_back(shownName);
  }
  // The exit status is 0 only when no set reported a problem.
  if (faulty.empty()) return 0;
  std::string names;
  for (const std::string& name : faulty) names += (names.empty() ? "" : ", ") + name;
  // With 2 faulty sets out of 5, the message reads "2 data sets of 5 cannot be used, each with its
  // problem above: A, B".
  return Failed(Counted(static_cast<long long>(faulty.size()), "data set", "data sets") + " of " +
                std::to_string(listed.value().size()) + " cannot be used, each with its problem above: " + names);
}

int ListDates(const std::string& directory, const std::string& name) {
  DirectoryLock lock;
  if (Status locked = LockAndRecover(directory, lock, true); !locked.ok()) return Failed(locked);
  // The name is checked after the lock is taken, and a bad name is a usage error rather than a
  // data failure.
  if (Status named = CheckDataSetName(name); !named.ok()) return Usage(Shown(name) + ": " + named.message());
  const formats::DataSetOutcome got = formats::ReadDataSet(directory, name);
  for (const formats::DataRecord& r : got.set.records) {
    // A record whose date is 0 shows its stored date text in place of an ISO date.
    if (r.date != 0) {
      std::printf("%d %s\n", r.number, formats::IsoDateText(r.date).c_str());
    } else {
      std::printf("%d - (stored %s)\n", r.number, formats::StoredDateText(r.storedDate).c_str());
    }
  }
  for (const std::string& p : got.problems) Say(Shown(p));
  // The records are printed even when there are problems; the status is kFailed only when a
  // problem was reported.
  return got.problems.empty() ? 0 : kFailed;
}

}  // namespace zelvora::importer
