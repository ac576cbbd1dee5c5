// zelvora-backtest as a user runs it: a process over the bundled samples and
// small fixtures. Its figures are held against the P command's summary and
// B/S messages on zelvora-headless's screen, a hand-worked example, the
// walk-forward's segments, the shares of a grid, the heat map file, Ctrl-C,
// and the argument and data errors.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "formats/data_set.h"
#include "platform/numbers.h"
#include "tests/scenario.h"
#include "tests/test_hooks_required.h"

namespace zelvora::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kSamples = fs::path(ZELVORA_BINARY_DIR) / "samples" / "data";

std::vector<std::string> Split(const std::string& line, char separator = ',') {
  std::vector<std::string> fields;
  std::stringstream in(line);
  std::string field;
  while (std::getline(in, field, separator)) fields.push_back(field);
  return fields;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// A CSV row by its header's names.
using Row = std::map<std::string, std::string>;
std::vector<Row> ReadCsv(const std::string& text) {
  const std::vector<std::string> lines = Lines(text);
  std::vector<Row> rows;
  if (lines.empty()) return rows;
  const std::vector<std::string> header = Split(lines[0]);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string> fields = Split(lines[i]);
    Row row;
    for (std::size_t k = 0; k < header.size() && k < fields.size(); ++k) row[header[k]] = fields[k];
    rows.push_back(row);
  }
  return rows;
}

// The CSV's shortest text read back as the real it stands for.
float Real(const std::string& text) { return std::strtof(text.c_str(), nullptr); }

class BacktestCommand : public ::testing::Test {
 protected:
  Outcome Run(const std::vector<std::string>& args, const std::string& environment = "") {
    return scenario.RunCommand(ZELVORA_BACKTEST, args, environment);
  }

  // Runs over the samples and returns the CSV's rows.
  std::vector<Row> Sweep(std::vector<std::string> args) {
    args.insert(args.begin(), {"--data", kSamples.string() + "/", "--csv", "sweep.csv"});
    const Outcome o = Run(args);
    EXPECT_EQ(o.status, 0) << o.err;
    return ReadCsv(scenario.ReadFile("sweep.csv"));
  }

  // The P command over the samples: window start..end of data set `number`,
  // X, Y and Z typed as given, no stepping; then a key for an open position's
  // wait (a function key, which is no chart command when nothing is open).
  Screen PScreen(int number, int start, int end, const std::string& x, const std::string& y,
                 const std::string& z) {
    scenario.WriteFile("DEFAULT.PTH", kSamples.string() + "/\n");
    const RunResult r = scenario.Run(OpenChart(number, start, end) + "P" + x + "{enter}" + y +
                                     "{enter}" + z + "{enter}n{f1}");
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    return r.final;
  }

  Scenario scenario;
};

// Every figure of the P summary, as the screen shows it, from one CSV row.
TEST_F(BacktestCommand, EveryFigureEqualsThePSummaryOnTheSamples) {
  struct Case {
    int number;
    std::string name;
    int start, end;
    std::string x, y, z;
  };
  const std::vector<Case> cases = {
      {1, "MSFT", 2, 250, "2", "50", "0"},
      {1, "MSFT", 40, 200, "1.5", "80", "5"},
      {1, "MSFT", 100, 250, "0", "30", "100"},
      {2, "USDCHF", 1000, 1300, "0.3", "60", "10"},
      {2, "USDCHF", 2, 302, "-1", "90", "150"},
      {3, "TTRC", 5251, 5551, "2.5", "70", "2.5"},
      {3, "TTRC", 1000, 1100, "4", "-10", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " " + std::to_string(c.start) + "-" + std::to_string(c.end) + " X " +
                 c.x + " Y " + c.y + " Z " + c.z);
    const std::vector<Row> rows =
        Sweep({c.name, "--from", std::to_string(c.start), "--to", std::to_string(c.end), "--x",
               c.x, "--y", c.y, "--z", c.z});
    ASSERT_EQ(rows.size(), 1u);
    Row row = rows[0];
    const Screen s = PScreen(c.number, c.start, c.end, c.x, c.y, c.z);

    EXPECT_EQ(row["from"], std::to_string(c.start));
    EXPECT_EQ(row["to"], std::to_string(c.end));
    const std::string title = " Profitability System: X =" + FormatPicture("###.##", Real(row["x"])) +
                              " Y =" + FormatPicture("###.##", Real(row["y"])) + " Z =" +
                              FormatPicture("###.##", Real(row["z"]));
    EXPECT_EQ(s.Cells(2, 3, static_cast<int>(title.size())), title);
    const int longs = std::stoi(row["long_trades"]), shorts = std::stoi(row["short_trades"]);
    const std::string longText = "Long:  " + NumberText(static_cast<float>(longs));
    const std::string shortText = "Short: " + NumberText(static_cast<float>(shorts));
    const std::string totalText = "Total: " + NumberText(static_cast<float>(longs + shorts));
    EXPECT_EQ(s.Cells(4, 12, static_cast<int>(longText.size())), longText);
    EXPECT_EQ(s.Cells(5, 12, static_cast<int>(shortText.size())), shortText);
    EXPECT_EQ(s.Cells(7, 12, static_cast<int>(totalText.size())), totalText);
    EXPECT_EQ(s.Cells(4, 27, 8), FormatPicture("####.###", Real(row["long_profit"])));
    EXPECT_EQ(s.Cells(5, 27, 8), FormatPicture("####.###", Real(row["short_profit"])));
    const float total = Real(row["total_profit"]);
    EXPECT_EQ(total, Real(row["long_profit"]) + Real(row["short_profit"]));
    EXPECT_EQ(s.Cells(7, 27, 8), FormatPicture("####.###", total));
    if (row["open_position"] != "0") {
      const float open = Real(row["open_profit"]);
      EXPECT_EQ(s.Cells(7, 40, 36), "Open profit (loss): " + FormatPicture("#####.##", open) +
                                        FormatPicture("#####.##", total + open));
    } else {
      EXPECT_EQ(row["open_profit"], "0");
      EXPECT_EQ(s.Cells(7, 35, 44), std::string(44, ' '));
    }
  }
}

// A plain number is printed with a blank after it.
// The trade list against the B and S messages of the P command stepping
// through the days: an entry message changes on exactly the days the list
// opens a trade, an exit message on exactly the days it closes one, with the
// same date, close and profit.
TEST_F(BacktestCommand, TradeListMatchesThePCommandsMessagesDayByDay) {
  const int start = 1100, end = 1160;
  const Outcome o = Run({"--data", kSamples.string() + "/", "TTRC", "--from", std::to_string(start),
                         "--to", std::to_string(end), "--x", "1.5", "--y", "60", "--z", "2",
                         "--trades", "trades.csv"});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::vector<Row> trades = ReadCsv(scenario.ReadFile("trades.csv"));
  ASSERT_GE(trades.size(), 3u);

  const formats::DataSetOutcome data = formats::ReadDataSet(kSamples.string() + "/", "TTRC");
  auto stored = [&](const std::string& record) {
    return data.set.records.at(static_cast<std::size_t>(std::stoi(record) - 2)).storedDate;
  };
  std::map<int, std::string> entries, exits, profits;
  bool openAtEnd = false;
  for (const Row& t : trades) {
    const bool isLong = t.at("direction") == "long";
    entries[std::stoi(t.at("entry_record"))] = std::string(isLong ? "B on" : "S on") +
        NumberText(stored(t.at("entry_record"))) + " at " +
        FormatPicture("####.###", Real(t.at("entry_close")));
    if (t.at("status") == "open") {
      openAtEnd = true;
      EXPECT_EQ(t.at("exit_record"), std::to_string(end));
      continue;
    }
    exits[std::stoi(t.at("exit_record"))] = std::string(isLong ? "S on" : "B on") +
        NumberText(stored(t.at("exit_record"))) + " at " +
        FormatPicture("####.###", Real(t.at("exit_close")));
    profits[std::stoi(t.at("exit_record"))] =
        "For a profit (loss) " + FormatPicture("####.###", Real(t.at("profit")));
  }

  scenario.WriteFile("DEFAULT.PTH", kSamples.string() + "/\n");
  std::string keys = OpenChart(3, start, end) + "P1.5{enter}60{enter}2{enter}y";
  for (int d = start + 1; d <= end; ++d) keys += "{snap d" + std::to_string(d) + "}{f1}";
  const RunResult r = scenario.Run(keys + (openAtEnd ? "{f1}" : ""));
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;

  std::string lastEntry = scenario.Snap("d" + std::to_string(start + 1)).Cells(3, 40, 36);
  std::string lastExit = std::string(36, ' ');
  for (int d = start + 1; d <= end; ++d) {
    SCOPED_TRACE("record " + std::to_string(d));
    const Screen s = scenario.Snap("d" + std::to_string(d));
    const std::string entry = s.Cells(3, 40, 36), exit = s.Cells(4, 40, 36);
    if (entries.count(d)) {
      EXPECT_EQ(entry.substr(0, entries[d].size()), entries[d]);
    } else if (d > start + 1) {
      EXPECT_EQ(entry, lastEntry) << "an entry the list does not have";
    }
    if (exits.count(d)) {
      EXPECT_EQ(exit.substr(0, exits[d].size()), exits[d]);
      EXPECT_EQ(s.Cells(5, 40, static_cast<int>(profits[d].size())), profits[d]);
    } else if (!entries.count(d)) {
      EXPECT_EQ(exit, lastExit) << "an exit the list does not have";
    }
    lastEntry = entry;
    lastExit = exit;
  }
}

// Closes 100 103 106 104 102 (the rules' worked example) on records 2-6:
// X 2, Y 50: a long from 103 closes at 104 for 1; with Z 10 the stop shrinks
// to 45 and 40.5 but the give-back of 66.67% still closes it on the same day.
// X 0.5 also opens a short at 102 on the last day (a fall of 1.92%) that stays
// open, worth (102 - 102) x -1: the real -0, written as it is.
TEST_F(BacktestCommand, WorkedExampleRowsAndTable) {
  std::vector<Bar> bars;
  const float closes[] = {100, 103, 106, 104, 102};
  for (int i = 0; i < 5; ++i) bars.push_back({960102.0f + static_cast<float>(i), 0, closes[i] + 1, closes[i] - 1, closes[i]});
  scenario.AddDataSet("swing", 5.0f, bars);
  scenario.WriteDirectory({"swing"});
  const Outcome o = Run({"swing", "--x", "0.5,2", "--y", "50", "--z", "0,10", "--csv", "s.csv"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(scenario.ReadFile("s.csv"),
            "dataset,from,to,x,y,z,long_trades,short_trades,long_profit,short_profit,total_profit,"
            "open_position,open_profit\n"
            "swing,2,6,0.5,50,0,1,0,1,0,1,-1,-0\n"
            "swing,2,6,0.5,50,10,1,0,1,0,1,-1,-0\n"
            "swing,2,6,2,50,0,1,0,1,0,1,0,0\n"
            "swing,2,6,2,50,10,1,0,1,0,1,0,0\n");
  // All four rank 1; ties go to fewer trades (all 1), then smaller x, y, z.
  const std::vector<std::string> table = Lines(o.out);
  ASSERT_EQ(table.size(), 5u);
  EXPECT_EQ(Split(table[0], ' ')[0], "rank");
  std::vector<std::string> order;
  for (std::size_t i = 1; i < table.size(); ++i) {
    std::vector<std::string> cells;
    for (const std::string& c : Split(table[i], ' ')) {
      if (!c.empty()) cells.push_back(c);
    }
    order.push_back(cells[4] + "/" + cells[6]);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"0.5/0", "0.5/10", "2/0", "2/10"}));
}

// Segments of 20 training and 10 test days over records 2-61 of a fixture:
// 4 segments (the last test 9 days); each chooses the best of the grid on its
// training range, and its out-of-sample figures are a plain run of that
// combination over the test range.
TEST_F(BacktestCommand, WalkForwardSegmentsOnAFixture) {
  std::vector<Bar> bars;
  for (int i = 0; i < 60; ++i) {
    const float close = 100.0f + 8.0f * static_cast<float>((i * 7) % 11) - static_cast<float>(i % 4);
    bars.push_back({960102.0f + static_cast<float>(i % 28) + 100.0f * static_cast<float>(i / 28), 0, close + 1, close - 1, close});
  }
  scenario.AddDataSet("saw", 5.0f, bars);
  scenario.WriteDirectory({"saw"});
  const std::vector<std::string> grid = {"--x", "0:6:1.5", "--y", "20,60,90", "--z", "0,10"};
  std::vector<std::string> args = {"saw", "--walk-forward", "20:10"};
  args.insert(args.end(), grid.begin(), grid.end());
  const Outcome o = Run(args);
  ASSERT_EQ(o.status, 0) << o.err;
  const std::vector<std::string> lines = Lines(o.out);
  ASSERT_EQ(lines.size(), 7u) << o.out;  // title, header, 4 segments, total
  const int trains[][4] = {{2, 22, 22, 32}, {12, 32, 32, 42}, {22, 42, 42, 52}, {32, 52, 52, 61}};
  float total = 0.0f;
  for (int k = 0; k < 4; ++k) {
    std::vector<std::string> cells;
    for (const std::string& c : Split(lines[static_cast<std::size_t>(2 + k)], ' ')) {
      if (!c.empty()) cells.push_back(c);
    }
    ASSERT_EQ(cells.size(), 14u);
    const auto& t = trains[k];
    EXPECT_EQ(cells[1], std::to_string(t[0]) + "-" + std::to_string(t[1]));
    EXPECT_EQ(cells[8], std::to_string(t[2]) + "-" + std::to_string(t[3]));
    // In sample: the best of the same grid over the training range.
    std::vector<std::string> train = {"saw", "--from", std::to_string(t[0]), "--to", std::to_string(t[1]), "--top", "1"};
    train.insert(train.end(), grid.begin(), grid.end());
    const Outcome best = Run(train);
    std::vector<std::string> top;
    for (const std::string& c : Split(Lines(best.out).at(1), ' ')) {
      if (!c.empty()) top.push_back(c);
    }
    EXPECT_EQ(cells[3] + " " + cells[4] + " " + cells[5], top[4] + " " + top[5] + " " + top[6]);
    EXPECT_EQ(cells[7], top[14]);
    // Out of sample: the chosen combination over the test range, from flat.
    const Outcome test = Run({"saw", "--from", std::to_string(t[2]), "--to", std::to_string(t[3]),
                              "--x", cells[3], "--y", cells[4], "--z", cells[5]});
    std::vector<std::string> row;
    for (const std::string& c : Split(Lines(test.out).at(1), ' ')) {
      if (!c.empty()) row.push_back(c);
    }
    EXPECT_EQ(cells[13], row[14]);
    total += Real(cells[13]);
  }
  EXPECT_NE(lines[6].find("out-of-sample total "), std::string::npos);
  EXPECT_EQ(Real(Split(lines[6].substr(lines[6].find("total ") + 6), ' ')[0]), total);
}

// N shards of a grid, their CSVs one after another without their #-lines and
// the repeated header, are the whole grid's CSV.
TEST_F(BacktestCommand, ShardsConcatenateToTheWholeGrid) {
  const std::vector<std::string> grid = {"USDCHF", "--from", "500", "--to", "800", "--x", "0:2:0.25",
                                         "--y", "10:90:20", "--z", "0,5,50"};
  const std::vector<Row> whole = Sweep(grid);
  std::string joined = scenario.ReadFile("sweep.csv");
  std::string parts = Lines(joined)[0] + "\n";
  for (int k = 1; k <= 4; ++k) {
    std::vector<std::string> args = grid;
    args.insert(args.end(), {"--shard", std::to_string(k) + "/4"});
    Sweep(args);
    const std::string part = scenario.ReadFile("sweep.csv");
    ASSERT_EQ(part[0], '#');
    const std::string rows = part.substr(part.find('\n') + 1);
    parts += rows.substr(rows.find('\n') + 1);
  }
  EXPECT_EQ(parts, joined);
  EXPECT_EQ(whole.size(), 9u * 5u * 3u);
}

TEST_F(BacktestCommand, HeatMapIsAPngAndTheBestRowTheSameOnAnyThreadCount) {
  const std::vector<std::string> grid = {"--data", kSamples.string() + "/", "MSFT", "--x", "0:4:0.25",
                                         "--y", "10:100:10", "--z", "0,5"};
  std::vector<std::string> one = grid, two = grid;
  one.insert(one.end(), {"--threads", "1", "--heatmap", "map.png"});
  two.insert(two.end(), {"--threads", "3", "--heatmap", "map.png", "--axes", "y,z"});
  const Outcome a = Run(one);
  ASSERT_EQ(a.status, 0) << a.err;
  const std::string png = scenario.ReadFile("map.png");
  ASSERT_GT(png.size(), 1000u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  const Outcome b = Run(two);
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(a.out, b.out);
}

// --all: the best row of each listed data set; --since and --until: the
// first record on or after and the last on or before the dates.
TEST_F(BacktestCommand, AllDataSetsAndRangesByDate) {
  scenario.WriteFile("DEFAULT.PTH", kSamples.string() + "/\n");
  const Outcome all = Run({"--all", "--x", "0:3:0.5", "--y", "50,80", "--z", "0,5"});
  ASSERT_EQ(all.status, 0) << all.err;
  const std::vector<std::string> lines = Lines(all.out);
  ASSERT_EQ(lines.size(), 4u) << all.out;
  EXPECT_NE(lines[1].find(" MSFT "), std::string::npos);
  EXPECT_NE(lines[2].find(" USDCHF "), std::string::npos);
  EXPECT_NE(lines[3].find(" TTRC "), std::string::npos);

  const std::vector<Row> rows = Sweep({"MSFT", "--since", "2001-01-01", "--until", "2001-06-30",
                                       "--x", "1", "--y", "50", "--z", "0"});
  ASSERT_EQ(rows.size(), 1u);
  const formats::DataSetOutcome data = formats::ReadDataSet(kSamples.string() + "/", "MSFT");
  const int from = std::stoi(rows[0].at("from")), to = std::stoi(rows[0].at("to"));
  auto date = [&](int record) { return data.set.records.at(static_cast<std::size_t>(record - 2)).date; };
  EXPECT_GE(date(from), 20010101);
  EXPECT_LT(date(from - 1), 20010101);
  EXPECT_LE(date(to), 20010630);
  EXPECT_GT(date(to + 1), 20010630);
}

TEST_F(BacktestCommand, InterruptedRunLeavesNoFile) {
  ZELVORA_REQUIRE_TEST_HOOKS();
  const Outcome o = Run({"--data", kSamples.string() + "/", "TTRC", "--x", "0:5:0.01", "--y",
                         "10:90:10", "--z", "0,5", "--csv", "all.csv", "--trades", "t.csv"},
                        "ZELVORA_BACKTEST_INTERRUPT_AFTER=1");
  EXPECT_EQ(o.status, 130) << o.err;
  EXPECT_NE(o.err.find("interrupted"), std::string::npos) << o.err;
  EXPECT_EQ(o.out, "");
  for (const auto& entry : fs::directory_iterator(scenario.dir())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name.find("all.csv") == std::string::npos && name.find("t.csv") == std::string::npos)
        << name;
  }
}

TEST_F(BacktestCommand, ArgumentAndDataErrorsSayWhatIsWrongInOneLine) {
  scenario.WriteFile("DEFAULT.PTH", kSamples.string() + "/\n");
  const std::vector<std::string> grid = {"--x", "1", "--y", "50", "--z", "0"};
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;
  };
  const std::vector<Case> cases = {
      {{"MSFT", "--x", "1", "--y", "50"}, 2, "--z"},
      {{"--x", "1", "--y", "50", "--z", "0"}, 2, "name a data set"},
      {{"MSFT", "--all", "--x", "1", "--y", "50", "--z", "0"}, 2, "not both"},
      {{"MSFT", "--x", "1:2", "--y", "50", "--z", "0"}, 2, "start:stop:step"},
      {{"MSFT", "--x", "0:1:0", "--y", "50", "--z", "0"}, 2, "step is 0"},
      {{"MSFT", "--x", "abc", "--y", "50", "--z", "0"}, 2, "not a number"},
      {{"MSFT", "--bogus", "1", "--x", "1", "--y", "50", "--z", "0"}, 2, "unknown option --bogus"},
      {{"MSFT", "--x", "1", "--y", "50", "--z", "0", "--from", "two"}, 2, "record number"},
      {{"MSFT", "--x", "1", "--y", "50", "--z", "0", "--since", "2001-02-30"}, 2, "YYYY-MM-DD"},
      {{"MSFT", "--x", "1", "--y", "50", "--z", "0", "--from", "3", "--since", "2001-01-02"}, 2, "not both"},
      {{"MSFT", "--x", "1", "--y", "50", "--z", "0", "--shard", "5/4"}, 2, "K/N"},
      {{"MSFT", "--x", "1", "--y", "50", "--z", "0", "--walk-forward", "20"}, 2, "TRAIN:TEST"},
      {{"MSFT", "--x", "1", "--y", "50", "--z", "0", "--top", "0"}, 2, "--top"},
      {{"MSFT", "--x", "1", "--y", "50", "--z", "0", "--axes", "x,x", "--heatmap", "m.png"}, 2, "two different axes"},
      {{"MSFT", "--x", "1", "--y", "50", "--z", "0", "--csv"}, 2, "needs a value"},
      {{"NOSUCH", "--x", "1", "--y", "50", "--z", "0"}, 1, "NOSUCH is not listed"},
      {{"MSFT", "--x", "1", "--y", "50", "--z", "0", "--from", "1"}, 1, "outside records 2 to 250"},
      {{"MSFT", "--x", "1", "--y", "50", "--z", "0", "--from", "100", "--to", "100"}, 1, "steps no day"},
      {{"MSFT", "--x", "1", "--y", "50", "--z", "0", "--to", "251"}, 1, "outside records 2 to 250"},
      {{"MSFT", "--x", "1", "--y", "50", "--z", "0", "--since", "2010-01-01"}, 1, "no record on or after 2010-01-01"},
      {{"MSFT", "USDCHF", "--x", "1", "--y", "50", "--z", "0", "--heatmap", "m.png"}, 2, "one data set"},
      {{"--data", "nowhere/", "MSFT", "--x", "1", "--y", "50", "--z", "0"}, 1, "nowhere/BASENAME"},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    const Outcome o = Run(c.args);
    EXPECT_EQ(o.status, c.status) << joined << ": " << o.err;
    EXPECT_EQ(Lines(o.err).size(), 1u) << joined << ": " << o.err;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << joined << ": " << o.err;
    EXPECT_EQ(o.err.rfind("zelvora-backtest: ", 0), 0u) << joined << ": " << o.err;
    EXPECT_EQ(o.out, "") << joined;
  }
  // Without --data, DEFAULT.PTH names the directory, with slashes or, as the
  // program reads it, backslashes.
  EXPECT_EQ(Run({"MSFT", "--x", "1", "--y", "50", "--z", "0"}).status, 0);
  std::string backslashed = kSamples.string() + "/";
  std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
  scenario.WriteFile("DEFAULT.PTH", backslashed + "\n");
  const Outcome o = Run({"MSFT", "--x", "1", "--y", "50", "--z", "0"});
  EXPECT_EQ(o.status, 0) << o.err;
}

}  // namespace
}  // namespace zelvora::testing
