// Choosing and loading a data set through zelvora-headless: the listing of the
// directory file, the prompts, the records-available count, data-set numbers
// that name no entry, the window rules and the records that a window loads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "tests/chart_expect.h"
#include "tests/scenario.h"
#include "tests/study_fixture.h"
#include "data/select_and_load_data_set.h"

namespace zelvora::testing {
namespace {

using chart::kCyan;

const std::string kNumberPrompt = "Enter file number to chart -> ";
const std::string kWrongName = "Wrong file name - please re-enter!";

std::vector<Bar> Days(int count) {
  std::vector<Bar> bars;
  for (int k = 0; k < count; ++k) {
    const float close = 30.0f + static_cast<float>(k % 7);
    bars.push_back({990401.0f + static_cast<float>(k % 28), close - 0.5f, close + 1.0f, close - 1.0f, close});
  }
  return bars;
}

// Row 3 from column 12: the count as a plain number, the note and the Start prompt.
std::string WindowPrompt(const std::string& count) {
  return count + "  records available (max = 300)  Start: ";
}
void ExpectWindowPrompt(const Screen& s, const std::string& count) {
  const std::string text = WindowPrompt(count);
  EXPECT_EQ(s.Cells(3, 12, static_cast<int>(text.size())), text);
}

bool OnChartScreen(const Screen& s) { return s.Cells(30, 68, 8) == " (M)enu "; }

std::string ListingLine(int k, const std::string& name) { return "< " + std::to_string(k) + " >  " + name; }

class DataListing : public ::testing::TestWithParam<int> {};

TEST_P(DataListing, EntriesInBlocksOfNine) {
  const int count = GetParam();
  Scenario scenario;
  std::vector<std::string> names;
  for (int k = 1; k <= count; ++k) names.push_back("Set" + std::to_string(k));
  scenario.WriteDirectory(names);
  const RunResult result = scenario.Run(" C");
  ASSERT_EQ(result.exitCode, 0) << result.stderrText;
  const Screen& s = result.final;
  EXPECT_EQ(s.Cells(2, 23, 30), kNumberPrompt);
  for (int k = 1; k <= count && k <= 36; ++k) {
    const int row = 2 * ((k - 1) % 9 + 1) + 3, column = 5 + 18 * ((k - 1) / 9);
    const std::string line = ListingLine(k, names[static_cast<std::size_t>(k - 1)]);
    EXPECT_EQ(s.Cells(row, column, static_cast<int>(line.size())), line) << "entry " << k;
  }
  // The cyan box from (2,2) to (630,360).
  EXPECT_EQ(s.Count(2, 2, 630, 2, kCyan), 629);
  EXPECT_EQ(s.Count(2, 360, 630, 360, kCyan), 629);
  EXPECT_EQ(s.Count(630, 2, 630, 360, kCyan), 359);
  EXPECT_EQ(s.Count(0, 0, 639, 1, kCyan) + s.Count(0, 361, 639, 479, kCyan), 0);
}

INSTANTIATE_TEST_SUITE_P(Counts, DataListing, ::testing::Values(1, 9, 10, 19, 36));

TEST(DataListing, EntriesPastThirtySixRunOffTheGrid) {
  Scenario scenario;
  std::vector<std::string> names;
  for (int k = 1; k <= 46; ++k) names.push_back("S" + std::to_string(k));
  scenario.WriteDirectory(names);
  scenario.AddDataSet("S46", 5.0f, Days(5));
  const RunResult result = scenario.Run(" C{snap listing}46{enter}2{enter}6{enter}");
  const Screen listing = scenario.Snap("listing");
  EXPECT_EQ(listing.Cells(21, 59, 11), ListingLine(36, "S36"));
  EXPECT_EQ(listing.Cells(5, 77, 2), "< ");  // entry 37 from column 77, cut at the edge
  EXPECT_EQ(listing.Cells(21, 77, 2), "< ");  // entry 45
  // Entry 46 stands nowhere, yet it can be chosen.
  EXPECT_TRUE(OnChartScreen(result.final));
}

TEST(DataListing, ExtraNamesAndFewerNamesThanTheCount) {
  Scenario scenario;
  scenario.WriteFile("data/BASENAME", "2\nfirst\nsecond\nthird\n");
  RunResult result = scenario.Run(" C");
  EXPECT_EQ(result.final.Cells(7, 5, 13), ListingLine(2, "second"));
  EXPECT_EQ(result.final.Cells(9, 5, 13), std::string(13, ' '));
  // A count beyond the names: the listing stops at the end of the file.
  scenario.WriteFile("data/BASENAME", "30000\nonly\n");
  result = scenario.Run(" C");
  EXPECT_EQ(result.exitCode, 0) << result.stderrText;
  EXPECT_EQ(result.final.Cells(5, 5, 11), ListingLine(1, "only"));
  EXPECT_EQ(result.final.Cells(7, 5, 8), std::string(8, ' '));
}

// A directory file of nearly 16 MB: 40 names, then millions of empty items
// under a count of eight million. The listing shows the first names as with
// a small file and the names can be chosen, while the program reads no
// further than a data-set number can reach: it runs within 160 MB of address
// space, where holding every item would take hundreds.
TEST(DataListing, AHugeDirectoryFileListsTheFirstNamesInBoundedMemory) {
  Scenario scenario;
  std::string directory = "8000000\n";
  for (int k = 1; k <= 40; ++k) directory += "S" + std::to_string(k) + "\n";
  directory.append((16u << 20) - 4096 - directory.size(), ',');
  scenario.WriteFile("data/BASENAME", directory);
  scenario.AddDataSet("S40", 5.0f, Days(5));
#if defined(__SANITIZE_ADDRESS__)
  const std::string limit;  // the sanitizers reserve far more address space
#else
  const std::string limit = "ulimit -v 160000 && ";
#endif
  scenario.WriteFile("script.txt", " C{snap listing}40{enter}2{enter}6{enter}");
  const std::string command = limit + "cd '" + scenario.dir().string() + "' && '" ZELVORA_HEADLESS
                              "' --script script.txt --out out 2> stderr.txt";
  const int status = std::system(command.c_str());
  EXPECT_EQ(status, 0) << scenario.ReadFile("stderr.txt");
  const Screen listing = scenario.Snap("listing");
  EXPECT_EQ(listing.Cells(5, 5, 9), ListingLine(1, "S1"));
  EXPECT_EQ(listing.Cells(21, 59, 11), ListingLine(36, "S36"));
  EXPECT_EQ(listing.Cells(5, 77, 2), "< ");  // entry 37, cut at the edge
  EXPECT_TRUE(OnChartScreen(scenario.Snap("final")));
}

class DataChoice : public ::testing::Test {
 protected:
  DataChoice() {
    scenario.AddDataSet("empty", 5.0f, Days(5), 0);
    scenario.AddDataSet("good", 5.0f, Days(5));
    scenario.AddDataSet("minus", 7.0f, Days(5));
    std::string records = scenario.ReadFile("data/minus.ndx");
    records[0] = static_cast<char>(0xFB);  // -5 as a 16-bit little-endian count
    records[1] = static_cast<char>(0xFF);
    scenario.WriteFile("data/minus.ndx", records);
    scenario.WriteDirectory({"empty", "good", "minus"});
  }
  Scenario scenario;
};

TEST_F(DataChoice, CountZeroIsRefusedAndItsMessageStays) {
  const RunResult result = scenario.Run(" C1{enter}{snap refused}2{enter}");
  const Screen refused = scenario.Snap("refused");
  EXPECT_EQ(refused.Cells(28, 23, 34), kWrongName);
  EXPECT_EQ(refused.Cells(2, 23, 30), kNumberPrompt);
  EXPECT_EQ(refused.Cells(3, 12, 10), std::string(10, ' '));  // no window prompt yet
  const Screen& s = result.final;
  EXPECT_EQ(s.Cells(28, 23, 34), kWrongName);
  ExpectWindowPrompt(s, " 5");
}

TEST_F(DataChoice, NegativeCountIsShownAndAccepted) {
  const RunResult result = scenario.Run(" C3{enter}");
  ExpectWindowPrompt(result.final, "-5");
  EXPECT_EQ(result.final.Cells(28, 23, 34), std::string(34, ' '));
}

TEST_F(DataChoice, NumbersNamingNoEntryAreAskedAgainWithoutTouchingFiles) {
  for (const std::string number : {"4", "-1", "32767"}) {
    SCOPED_TRACE(number);
    const RunResult result = scenario.Run(" C" + number + "{enter}{snap refused}2{enter}");
    const Screen refused = scenario.Snap("refused");
    EXPECT_EQ(refused.Cells(28, 23, 34), kWrongName);
    EXPECT_EQ(refused.Cells(24, 23, 27), std::string(27, ' '));  // no data path dialog
    ExpectWindowPrompt(result.final, " 5");
  }
}

TEST_F(DataChoice, NumberZeroUsesTheEmptyName) {
  // Entry 0 is empty: the files are data/.hdr and data/.ndx.
  scenario.AddDataSet("", 5.0f, Days(5));
  const RunResult result = scenario.Run(" C0{enter}2{enter}6{enter}");
  EXPECT_TRUE(OnChartScreen(result.final));
  EXPECT_EQ(result.final.Cells(29, 65, 9), " Min  29 ");
}

struct WindowCase {
  int start, end;
  bool accepted;
};

class DataWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(DataWindow, StartBelowEndAtMost300Apart) {
  const WindowCase c = GetParam();
  Scenario scenario;
  scenario.AddDataSet("long", 5.0f, Days(400));
  scenario.WriteDirectory({"long"});
  RunResult result = scenario.Run(OpenChart(1, c.start, c.end));
  EXPECT_EQ(OnChartScreen(result.final), c.accepted);
  if (!c.accepted) {
    // Both prompts are asked again, over the old ones.
    ExpectWindowPrompt(result.final, " 400");
    EXPECT_EQ(result.final.Cells(3, 60, 5), "End: ");
    result = scenario.Run(OpenChart(1, c.start, c.end) + "2{enter}5{enter}");
    EXPECT_TRUE(OnChartScreen(result.final));
  }
}

INSTANTIATE_TEST_SUITE_P(Pairs, DataWindow,
                         ::testing::Values(WindowCase{2, 302, true},      // 300 apart
                                           WindowCase{2, 303, false},     // 301 apart
                                           WindowCase{10, 10, false},     // start = end
                                           WindowCase{12, 10, false},     // start after end
                                           WindowCase{0, 5, true},        // start 0
                                           WindowCase{-3, 2, true},       // start below 0
                                           WindowCase{-32768, 32767, false},  // no wrap-around
                                           WindowCase{32000, 32300, true}));  // past the file

TEST(DataLoading, TheWindowIsReadByRecordNumber) {
  // Records 2 to 31; the window 10..20 holds the bars stored in records 10 to 20.
  Scenario scenario;
  std::vector<Bar> bars;
  for (int r = 2; r <= 31; ++r) {
    const float v = static_cast<float>((r * 37) % 29);
    bars.push_back({990300.0f + static_cast<float>(r), v + 100.5f, v + 103.0f, v + 98.0f, v + 100.0f});
  }
  scenario.AddDataSet("rec", 7.0f, bars);
  scenario.WriteDirectory({"rec"});
  const RunResult result = scenario.Run(OpenChart(1, 10, 20));
  const std::vector<Bar> window(bars.begin() + 8, bars.begin() + 19);  // records 10..20
  const chart::Expected e = chart::Work(window, 7.0f);
  chart::ExpectGraphics(result.final, e);
  char label[32];
  std::snprintf(label, sizeof label, " Max  %g ", static_cast<double>(e.max));
  EXPECT_EQ(result.final.Cells(9, 3, static_cast<int>(std::string(label).size())), label);
}

TEST(DataLoading, RecordsOutsideTheFileReadAsZero) {
  // Start 0: records 0 and 1 give 0 for every price (record 1 is the header),
  // so the lowest low is 0 and the highest high that of the data records.
  Scenario scenario;
  scenario.AddDataSet("few", 5.0f, {{990401, 0, 8, 4, 6}, {990402, 0, 9, 5, 7}});
  scenario.WriteDirectory({"few"});
  RunResult result = scenario.Run(OpenChart(1, 0, 3));
  EXPECT_EQ(result.final.Cells(9, 3, 8), " Max  9 ");
  EXPECT_EQ(result.final.Cells(29, 65, 8), " Min  0 ");
  // Past the end: records 4 to 6 read as 0 as well.
  result = scenario.Run(OpenChart(1, 2, 6));
  EXPECT_EQ(result.final.Cells(9, 3, 8), " Max  9 ");
  EXPECT_EQ(result.final.Cells(29, 65, 8), " Min  0 ");
}

TEST(DataLoading, OddRecordFilesGiveAClearOutcome) {
  // NaN and infinite prices, a truncated record file, an empty one: the
  // program draws what it can or refuses the data set, and never fails.
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  std::vector<Bar> odd = Days(11);
  odd[5].high = nan;
  odd[7] = {nan, 0, inf, -inf, nan};
  struct OddCase {
    std::string name;
    std::size_t keep;  // bytes of the record file kept
    bool charted;
  };
  for (const OddCase& c : {OddCase{"nonfinite", 1000, true}, OddCase{"truncated", 47, true},
                           OddCase{"emptyfile", 0, false}}) {
    SCOPED_TRACE(c.name);
    Scenario scenario;
    scenario.AddDataSet(c.name, 5.0f, odd);
    scenario.WriteFile("data/" + c.name + ".ndx", scenario.ReadFile("data/" + c.name + ".ndx").substr(0, c.keep));
    scenario.WriteDirectory({c.name});
    const RunResult result = scenario.Run(OpenChart(1, 2, 12));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.stderrText, "script ended\n");
    EXPECT_EQ(OnChartScreen(result.final), c.charted);
    if (!c.charted) {
      EXPECT_EQ(result.final.Cells(28, 23, 34), kWrongName);
    }
  }
}

}  // namespace
}  // namespace zelvora::testing

namespace zelvora::testing {
namespace {

// The same refusal in the program itself, over the in-memory disk that logs
// every file it is asked for: after the listing, a number naming no entry
// opens, reads and writes nothing.
TEST(DataChoiceFiles, NumbersNamingNoEntryTouchNoFile) {
  for (const std::string number : {"4", "-1", "32767"}) {
    SCOPED_TRACE(number);
    StudyBench bench;
    bench.disk.files()["data/BASENAME"] = "3\nA\nB\nC\n";
    bench.program.state.dataPath = "data/";
    bench.keys.Type(number + "\r");
    EXPECT_THROW(SelectAndLoadDataSet(bench.program), ProgramEnd);  // waits again: keys ran out
    EXPECT_EQ(bench.disk.opened(), std::vector<std::string>{"data/BASENAME"});
    EXPECT_TRUE(bench.disk.written().empty());
  }
}

}  // namespace
}  // namespace zelvora::testing
