// A data set's history across the tools, run as processes over real files: a
// long history imported, listed, dated and backtested by its true dates;
// zelvora-import --update adding a newer download; and a set whose dates
// step back, reported as damaged by every tool.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/scenario.h"

#ifdef ZELVORA_IMPORT

namespace zelvora::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// Formats a calendar day as YYYY-MM-DD; 16 bytes hold the ten characters and the terminator.
std::string Iso(const year_month_day& day) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()),
                static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
  return text;
}

// A daily CSV of every weekday from `first` to `last`, prices that move
// from row to row, and the number of rows.
std::string WeekdayHistory(sys_days first, sys_days last, int& rows, double shift = 0) {
  std::string csv = "Date,Open,High,Low,Close,Volume\n";
  rows = 0;
  // Both ends are included, and only Saturdays and Sundays are left out, so the weekdays run on
  // without gaps.
  for (sys_days day = first; day <= last; day += days{1}) {
    const weekday w{day};
    if (w == Saturday || w == Sunday) continue;
    // The close cycles every 97 rows in quarter steps from 20 + shift. Row 0 gives 20, row 3 gives
    // 20.75, row 96 gives 44 and row 97 gives 20 again. Open is close − 0.5, high close + 1, low
    // close − 1 and volume 1000 + rows mod 13, all printed by std::to_string with six decimals.
    // Two histories that start on the same day therefore agree on the days they share.
    const double close = 20 + rows % 97 * 0.25 + shift;
    csv += Iso(year_month_day{day}) + "," + std::to_string(close - 0.5) + "," + std::to_string(close + 1) + "," +
           std::to_string(close - 1) + "," + std::to_string(close) + "," + std::to_string(1000 + rows % 13) + "\n";
    ++rows;
  }
  return csv;
}

// getline drops each newline, so a trailing newline adds no empty line, while a "\r" before it
// stays in the line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// `text` with each run of blanks made one blank.
std::string Squeeze(const std::string& text) {
  // Only spaces are merged and tabs stay, so the list checks can compare single-spaced columns.
  std::string out;
  for (char c : text) {
    if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
  }
  return out;
}

std::map<std::string, std::string> DataFiles(const Scenario& scenario) {
  std::map<std::string, std::string> files;
  // Maps each file name in the data directory to its contents, so a before-and-after comparison
  // shows any changed byte; the lock file is left out of it.
  for (const auto& e : fs::directory_iterator(scenario.dataDir())) {
    const std::string name = e.path().filename().string();
    if (name != ".zelvora-import.lock") files[name] = scenario.ReadFile("data/" + name);
  }
  return files;
}

class DataSetHistory : public ::testing::Test {
 protected:
  Outcome Import(const std::vector<std::string>& args) {
    // Every import runs on the data directory, with the test's own arguments appended after --data
    // data.
    std::vector<std::string> all = {"--data", "data"};
    all.insert(all.end(), args.begin(), args.end());
    return scenario.RunCommand(ZELVORA_IMPORT, all);
  }
  Outcome Backtest(const std::vector<std::string>& args) {
    // Backtests use fixed --x, --y and --z values and write their table to run.csv; here the data
    // directory carries a trailing slash.
    std::vector<std::string> all = {"--data", "data/", "--x", "1", "--y", "50", "--z", "0", "--csv", "run.csv"};
    all.insert(all.end(), args.begin(), args.end());
    return scenario.RunCommand(ZELVORA_BACKTEST, all);
  }
  // The record number --dates gives `iso`, or 0.
  int RecordOf(const std::string& dates, const std::string& iso) {
    // Finds " <iso>\n", steps back to the start of that line and reads the line's leading number.
    // In "2 1950-01-03\n3 1950-01-04\n", the date 1950-01-04 gives 3. A first line has no newline
    // before it, so reading then starts at 0, and a date on a last line without a newline is not
    // found.
    const std::size_t at = dates.find(" " + iso + "\n");
    if (at == std::string::npos) return 0;
    const std::size_t start = dates.rfind('\n', at);
    return std::stoi(dates.substr(start == std::string::npos ? 0 : start + 1));
  }
  // Field `column` of the backtest CSV's first row.
  std::string FirstRowField(const std::string& column) {
    // Lines before the one starting "dataset," are dropped, so the header is the first line kept
    // and the first data row the second. Fields are split at every comma, with no quoting.
    std::vector<std::string> lines = Lines(scenario.ReadFile("run.csv"));
    while (!lines.empty() && lines.front().rfind("dataset,", 0) != 0) lines.erase(lines.begin());
    if (lines.size() < 2) return "";
    std::vector<std::string> header, row;
    std::stringstream h(lines[0]), r(lines[1]);
    for (std::string f; std::getline(h, f, ',');) header.push_back(f);
    for (std::string f; std::getline(r, f, ',');) row.push_back(f);
    for (std::size_t k = 0; k < header.size() && k < row.size(); ++k) {
      if (header[k] == column) return row[k];
    }
    return "";
  }
  Scenario scenario;
};

// Imports the history from 1950-01-03 to 2026-12-11, more than 20000 weekday rows, into records 2
// to rows + 1 of a 7-field set with no warning. --list, --dates and the backtest windows must then
// give every record its true date across both centuries.
TEST_F(DataSetHistory, ASeventySevenYearHistoryKeepsItsTrueDatesInEveryTool) {
  int rows = 0;
  scenario.WriteFile("gspc.csv", WeekdayHistory(sys_days{1950y / January / 3}, sys_days{2026y / December / 11}, rows));
  ASSERT_GT(rows, 20000);
  const Outcome imported = Import({"gspc.csv"});
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.err, "");  // not even a warning
  // Record numbers start at 2, so the last of rows records is number rows + 1.
  const std::string last = std::to_string(rows + 1);
  EXPECT_NE(imported.out.find("GSPC: " + std::to_string(rows) + " records of 7 fields, 1950-01-03 to 2026-12-11 (records 2 to " +
                              last + ")"),
            std::string::npos)
      << imported.out;

  const Outcome list = Import({"--list"});
  ASSERT_EQ(list.status, 0) << list.err;
  // Squeezing the spaces lets the columns match whatever padding the list uses.
  EXPECT_NE(Squeeze(list.out).find("1 GSPC 7 " + std::to_string(rows) + " 2.." + last + " 1950-01-03 2026-12-11"),
            std::string::npos)
      << list.out;

  const Outcome dates = Import({"--dates", "GSPC"});
  ASSERT_EQ(dates.status, 0) << dates.err;
  const std::vector<std::string> lines = Lines(dates.out);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(rows));
  EXPECT_EQ(lines.front(), "2 1950-01-03");
  EXPECT_EQ(lines.back(), last + " 2026-12-11");
  // 2000-02-29, a weekday of a leap year, must appear with a record number past the first.
  const int leapDay = RecordOf(dates.out, "2000-02-29");
  ASSERT_GT(leapDay, 2) << "no 2000-02-29 in --dates";
  // 1999-12-31 is a Friday and 2000-01-03 the next Monday, so the century turns between adjacent
  // records.
  EXPECT_EQ(RecordOf(dates.out, "1999-12-31") + 1, RecordOf(dates.out, "2000-01-03"));
  // Each line must show a year beginning 19 or 20, so no date lands in another century.
  for (const std::string& line : lines) {  // every date in 1950-2026, rising
    ASSERT_TRUE(line.find(" 19") != std::string::npos || line.find(" 20") != std::string::npos) << line;
  }

  struct Range {
    std::string since, until;
    int from, to;
  };
  // Each window gives the first and last record numbers the backtest must report. 1950-12-31 is a
  // Sunday, so 1950 ends with the record of Friday 1950-12-29, and an end past the history ends at
  // its last record.
  const Range ranges[] = {
      {"2000-02-29", "2000-03-31", leapDay, RecordOf(dates.out, "2000-03-31")},
      {"1950-01-01", "1950-12-31", 2, RecordOf(dates.out, "1950-12-29")},
      {"2026-01-01", "2027-01-01", RecordOf(dates.out, "2026-01-01"), rows + 1},
  };
  for (const Range& r : ranges) {
    SCOPED_TRACE(r.since + ".." + r.until);
    const Outcome run = Backtest({"GSPC", "--since", r.since, "--until", r.until});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(FirstRowField("from"), std::to_string(r.from));
    EXPECT_EQ(FirstRowField("to"), std::to_string(r.to));
  }
}

TEST_F(DataSetHistory, AHistoryTooLongForTheStoredFormImportsFromSince) {
  int rows = 0;
  scenario.WriteFile("dji.csv", WeekdayHistory(sys_days{1915y / January / 4}, sys_days{2026y / December / 11}, rows));
  Outcome o = Import({"dji.csv"});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("dji.csv: the dates run from 1915-01-04 (line 2) to 2026-12-11 (line " + std::to_string(rows + 1) +
                       "), 100 years or more"),
            std::string::npos)
      << o.err;
  EXPECT_NE(o.err.find("Import the rows from 1926-12-13 on with --since 1926-12-13"), std::string::npos) << o.err;
  EXPECT_FALSE(fs::exists(scenario.dataDir() / "DJI.ndx"));

  o = Import({"--since", "1926-12-12", "dji.csv"});  // a Sunday: the first row kept is Monday's
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("DJI: "), std::string::npos);
  EXPECT_NE(o.out.find(" 1926-12-13 to 2026-12-11 "), std::string::npos) << o.out;
  const Outcome dates = Import({"--dates", "DJI"});
  ASSERT_EQ(dates.status, 0) << dates.err;
  // Rows kept from --since on are still numbered from 2.
  EXPECT_EQ(Lines(dates.out).front(), "2 1926-12-13");
}

// Each case imports base as SET and then runs --update with its own update.csv. It checks the
// status and the message, checks that the files are untouched when nothing is added, and checks
// how many records SET ends with.
TEST_F(DataSetHistory, UpdateAppendsOnlyWhatTheStoredRecordsAgreeWith) {
  int rows = 0;
  // base holds the five weekdays from Tuesday 2026-12-01 to Monday 2026-12-07, stored as records 2
  // to 6.
  const std::string base = WeekdayHistory(sys_days{2026y / December / 1}, sys_days{2026y / December / 7}, rows);
  struct Case {
    const char* what;
    std::string csv;
    int status;
    std::string says;
    int records;  // in the data set afterwards
  };
  // newer restarts its row count on the same first day, so its rows up to 2026-12-07 equal base's,
  // and 2026-12-08 to 2026-12-11 add four more.
  const std::string newer = WeekdayHistory(sys_days{2026y / December / 1}, sys_days{2026y / December / 11}, rows);
  // The same days from December 3 on: it shares 3 rows with the data set.
  std::string overlapping = "Date,Open,High,Low,Close,Volume\n";
  for (const std::string& line : Lines(newer)) {
    // ISO dates sort as text, so the comparison keeps 2026-12-03, 12-04 and 12-07 from the set
    // plus the four newer days, after the header the string starts with.
    if (line.rfind("2026-", 0) == 0 && line >= "2026-12-03") overlapping += line + "\n";
  }
  std::string changedClose = overlapping;
  {
    // 2026-12-04 is row 3 of base, record 5, with close 20.75. The replacement line keeps its
    // open, high, low and volume and gives close 21.25.
    const std::size_t at = changedClose.find("2026-12-04,");
    const std::size_t end = changedClose.find('\n', at);
    changedClose.replace(at, end - at, "2026-12-04,20.25,21.75,19.75,21.25,1003");
  }
  std::string withoutVolume, changedVolume = overlapping;
  // Cutting every line, the header included, at its last comma drops the Volume column.
  for (const std::string& line : Lines(overlapping)) withoutVolume += line.substr(0, line.rfind(',')) + "\n";
  {
    const std::size_t at = changedVolume.find("2026-12-04,");
    const std::size_t end = changedVolume.find('\n', at);
    // Only the volume of 2026-12-04, stored as 1003, becomes 7.
    const std::size_t comma = changedVolume.rfind(',', end);
    changedVolume.replace(comma + 1, end - comma - 1, "7");
  }
  // The same rows with the day first (03/12/2026 ... 11/12/2026): each reads
  // both ways, and only day first agrees with the rows the set holds.
  const auto dayFirst = [](const std::string& csv) {
    std::string out;
    for (const std::string& line : Lines(csv)) {
      // YYYY-MM-DD becomes DD/MM/YYYY and the rest of the row is kept. Every day here is 12 or
      // less, so each date also reads month first.
      out += line.rfind("2026-", 0) == 0 ? line.substr(8, 2) + "/" + line.substr(5, 2) + "/2026" + line.substr(10) : line;
      out += "\n";
    }
    return out;
  };
  std::string missingDay = overlapping;
  // Removes the 2026-12-04 row together with its newline.
  missingDay.erase(missingDay.find("2026-12-04,"), missingDay.find('\n', missingDay.find("2026-12-04,")) + 1 -
                                                         missingDay.find("2026-12-04,"));
  // records is the count of --dates lines afterwards: 5 where nothing is added and 9 after the
  // four newer days. The last case appends Saturday 2026-12-05 after 2026-12-07, a day the set
  // does not hold.
  const Case cases[] = {
      {"an agreeing overlap", overlapping, 0,
       "SET: 4 records added, 2026-12-08 to 2026-12-11 (records 7 to 10), in data/SET.ndx; 3 rows of the file agreed "
       "with the data set\n",
       9},
      {"the whole history again", newer, 0, "SET: 4 records added", 9},
      {"only newer rows", WeekdayHistory(sys_days{2026y / December / 8}, sys_days{2026y / December / 9}, rows), 0,
       "SET: 2 records added, 2026-12-08 to 2026-12-09 (records 7 to 8), in data/SET.ndx; 0 rows of the file agreed",
       7},
      {"nothing newer", base, 0, "SET: nothing to add: update.csv holds no row after 2026-12-07, the data set's last date",
       5},
      {"a differing close", changedClose, 1,
       "zelvora-import: update.csv:3: 2026-12-04 differs from record 5: close 21.25 in the file, 20.75 stored. Nothing "
       "was changed: the file's history differs from SET's (a split or dividend re-adjusts it), so import the whole "
       "file again instead of --update\n",
       5},
      {"a differing volume", changedVolume, 1,
       "differs from record 5: volume 7 in the file, 1003 stored. Nothing was changed: the file's history differs"
       " from SET's (its volumes were revised, or one of the two has none)",
       5},
      {"no Volume column where the data set stores volumes", withoutVolume, 1,
       "zelvora-import: update.csv has no Volume column, and SET stores volumes (7 fields per record)\n", 5},
      {"days and months read either way, settled by the overlap", dayFirst(overlapping), 0,
       "SET: 4 records added, 2026-12-08 to 2026-12-11 (records 7 to 10), in data/SET.ndx; 3 rows of the file agreed",
       9},
      {"days and months read either way, no overlap to settle them",
       dayFirst(WeekdayHistory(sys_days{2026y / December / 8}, sys_days{2026y / December / 9}, rows)), 1,
       "every date reads both day first and month first (\"08/12/2026\"), and no date of the file settles which;"
       " give --date-order dmy|mdy|ymd (day, month and year in the order the file writes them)\n"
       "zelvora-import: the rows SET holds do not settle it either: nothing updated\n",
       5},
      {"a day the file lacks", missingDay, 1,
       "update.csv: the data set's record 5 (2026-12-04) is not in the file. Nothing was changed", 5},
      {"a day the data set lacks", base + "2026-12-05,20.5,22,20,21.5,1000\n", 1,
       "2026-12-05 is not in the data set, which runs on to 2026-12-07", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from an empty data directory and a fresh import of base.
    fs::remove_all(scenario.dataDir());
    scenario.WriteFile("set.csv", base);
    ASSERT_EQ(Import({"set.csv"}).status, 0);
    const auto before = DataFiles(scenario);
    scenario.WriteFile("update.csv", c.csv);
    const Outcome o = Import({"--update", "SET", "update.csv"});
    EXPECT_EQ(o.status, c.status) << o.err;
    EXPECT_NE((c.status == 0 ? o.out : o.err).find(c.says), std::string::npos) << o.out << o.err;
    // A day-first file that succeeds must also be noted on stderr as read day first.
    if (c.status == 0 && c.csv.find("/2026") != std::string::npos) {
      EXPECT_NE(o.err.find("note: update.csv read as --date-order dmy: its rows that SET holds agree with it only so"),
                std::string::npos) << o.err;
    }
    // Every case that ends with 5 records, whether refused or with nothing to add, must leave each
    // data file byte for byte as it was.
    if (c.records == 5) {
      EXPECT_EQ(DataFiles(scenario), before);
    }
    const Outcome dates = Import({"--dates", "SET"});
    ASSERT_EQ(dates.status, 0) << dates.err;
    EXPECT_EQ(Lines(dates.out).size(), static_cast<std::size_t>(c.records));
  }
  // After --update the record file holds, byte for byte, what importing the
  // newer file whole writes.
  fs::remove_all(scenario.dataDir());
  scenario.WriteFile("set.csv", base);
  scenario.WriteFile("update.csv", overlapping);
  ASSERT_EQ(Import({"set.csv"}).status, 0);
  ASSERT_EQ(Import({"--update", "SET", "update.csv"}).status, 0);
  const std::string grown = scenario.ReadFile("data/SET.ndx");
  // Importing newer, under the same file name and without --update, writes SET.ndx again, and the
  // result must equal what --update grew.
  scenario.WriteFile("set.csv", newer);
  ASSERT_EQ(Import({"set.csv"}).status, 0);
  EXPECT_EQ(scenario.ReadFile("data/SET.ndx"), grown);

  struct Refusal {
    std::vector<std::string> args;
    int status;
    std::string says;
  };
  // These run after the byte check, with SET and update.csv still in place. An unknown set exits
  // with 1, while the argument combinations shown here exit with 2.
  const Refusal refusals[] = {
      {{"--update", "NONE", "update.csv"}, 1, "data/BASENAME lists no data set NONE; import update.csv without --update"},
      {{"--update", "SET", "--name", "X", "update.csv"}, 2, "--update keeps the data set's name and fields"},
      {{"--update", "SET", "a.csv", "b.csv"}, 2, "--update takes a data-set name and one CSV file"},
      {{"--update", "SET", "--list"}, 2, "do not go together"},
  };
  for (const Refusal& r : refusals) {
    const Outcome o = Import(r.args);
    EXPECT_EQ(o.status, r.status) << r.args.front();
    EXPECT_NE(o.err.find(r.says), std::string::npos) << o.err;
  }
}

// Three 4-field sets are written directly: GOOD in order, BAD with a step back, and LAST in order.
// With records numbered from 2, 200106 is record 5 of BAD, right after 200107 in record 4.
TEST_F(DataSetHistory, ASetWhoseDatesStepBackIsDamagedInEveryTool) {
  // 2020-01-02, 01-03, 01-07, then 01-06 out of order, 01-08.
  scenario.AddDataSet("GOOD", 4, {{200102, 0, 3, 1, 2}, {200103, 0, 3, 1, 2}, {200106, 0, 3, 1, 2}});
  scenario.AddDataSet("BAD", 4,
                      {{200102, 0, 3, 1, 2}, {200103, 0, 3, 1, 2}, {200107, 0, 3, 1, 2}, {200106, 0, 3, 1, 2},
                       {200108, 0, 3, 1, 2}});
  scenario.AddDataSet("LAST", 4, {{200102, 0, 3, 1, 2}, {200103, 0, 3, 1, 2}});
  // The directory lists the sets in this order, which --list numbers 1 to 3.
  scenario.WriteDirectory({"GOOD", "BAD", "LAST"});
  const std::string damage = "data/BAD.ndx: record 5 is out of order: its date 200106 steps back from 200107 before "
                             "it, so the data set is damaged; import it again";

  // --list still prints the usable sets around the damaged one but exits with 1. The damage goes
  // into its output and a count of unusable sets goes to stderr.
  const Outcome list = Import({"--list"});
  EXPECT_EQ(list.status, 1);
  EXPECT_NE(list.out.find(damage), std::string::npos) << list.out;
  EXPECT_NE(Squeeze(list.out).find("1 GOOD 4 3 2..4 2020-01-02 2020-01-06"), std::string::npos) << list.out;
  EXPECT_NE(Squeeze(list.out).find("3 LAST 4 2 2..3 2020-01-02 2020-01-03"), std::string::npos) << list.out;
  EXPECT_NE(list.err.find("1 data set of 3 cannot be used, each with its problem above: BAD"), std::string::npos)
      << list.err;

  const Outcome dates = Import({"--dates", "BAD"});
  EXPECT_EQ(dates.status, 1);
  EXPECT_NE(dates.err.find(damage), std::string::npos) << dates.err;

  const Outcome run = Backtest({"BAD"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(damage), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("2100"), std::string::npos) << run.err;
  // The damaged BAD does not keep GOOD from running.
  EXPECT_EQ(Backtest({"GOOD"}).status, 0);
}

}  // namespace
}  // namespace zelvora::testing

#endif  // ZELVORA_IMPORT
