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
  // After the summary's 13 figures: 1 win; no fall of the closed total; the
  // equity (closed + open after each day) 0, 3, 1, 1: a drawdown of 2; days
  // in the market 3 (records 3, 4 and the short on 6) or 2; a profit factor of
  // 1 over no loss, infinite; an average trade of 1; gross profit 1, loss 0.
  EXPECT_EQ(scenario.ReadFile("s.csv"),
            "dataset,from,to,x,y,z,long_trades,short_trades,long_profit,short_profit,total_profit,"
            "open_position,open_profit,wins,max_drawdown,equity_drawdown,days_in_market,"
            "profit_factor,average_trade,gross_profit,gross_loss\n"
            "swing,2,6,0.5,50,0,1,0,1,0,1,-1,-0,1,0,2,3,inf,1,1,0\n"
            "swing,2,6,0.5,50,10,1,0,1,0,1,-1,-0,1,0,2,3,inf,1,1,0\n"
            "swing,2,6,2,50,0,1,0,1,0,1,0,0,1,0,2,2,inf,1,1,0\n"
            "swing,2,6,2,50,10,1,0,1,0,1,0,0,1,0,2,2,inf,1,1,0\n");
  // All four have the same ranking figure; ties go to fewer trades (all 1),
  // then smaller x, y, z. The two z of each x give the same figures: the
  // table shows each pair once, with its ranks and the range of z.
  const std::vector<std::string> table = Lines(o.out);
  ASSERT_EQ(table.size(), 4u) << o.out;
  EXPECT_EQ(Split(table[0], ' ')[0], "rank");
  std::vector<std::string> order;
  for (std::size_t i = 1; i < 3; ++i) {
    std::vector<std::string> cells;
    for (const std::string& c : Split(table[i], ' ')) {
      if (!c.empty()) cells.push_back(c);
    }
    order.push_back(cells[0] + " " + cells[4] + "/" + cells[6]);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"1-2 0.5/0..10", "3-4 2/0..10"}));
  // Under the table, the command that charts the best row.
  EXPECT_EQ(table[3], "zelvora --chart swing 2 6 --p 0.5,50,0");
}

// A run that writes no CSV sweeps the summary's figures alone and works out
// the rest for the rows it shows: its table is the very table of a run that
// writes every row, with costs, percent and each ranking.
TEST_F(BacktestCommand, TableTheSameWhetherOrNotEveryRowIsWritten) {
  const std::vector<std::string> base = {"--data", kSamples.string() + "/", "USDCHF", "--from",
                                         "1000", "--to", "1300", "--x", "0:0.6:0.05", "--y",
                                         "5:95:15", "--z", "0,0.5,3", "--top", "7"};
  const std::vector<std::vector<std::string>> variants = {
      {}, {"--cost", "0.002"}, {"--percent", "--rank-by", "closed"}, {"--min-trades", "20"},
      {"--rank-by", "profit-factor"}};
  for (const auto& variant : variants) {
    std::vector<std::string> args = base;
    args.insert(args.end(), variant.begin(), variant.end());
    const Outcome plain = Run(args);
    args.insert(args.end(), {"--csv", "every.csv"});
    const Outcome written = Run(args);
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(plain.out, written.out) << (variant.empty() ? "" : variant.front());
    EXPECT_EQ(Lines(plain.out).size(), 9u) << plain.out;
  }
}

// The worked example's trade with costs and in percent, worked by hand:
// --cost 1.5 turns the win of 1 into a loss of 0.5, which the closed figures,
// wins, the gross figures and both drawdowns count (the equity 0, 3, -0.5,
// -0.5 falls 3.5 from its peak); the open position bears no cost. --percent
// counts the trade as 1 x (100 / 103) and the open day's 3 likewise.
TEST_F(BacktestCommand, CostAndPercentOnTheWorkedExample) {
  std::vector<Bar> bars;
  const float closes[] = {100, 103, 106, 104, 102};
  for (int i = 0; i < 5; ++i) bars.push_back({960102.0f + static_cast<float>(i), 0, closes[i] + 1, closes[i] - 1, closes[i]});
  scenario.AddDataSet("swing", 5.0f, bars);
  scenario.WriteDirectory({"swing"});
  struct Case {
    std::vector<std::string> options;
    std::string row;  // x 0.5, y 50, z 0
  };
  const std::vector<Case> cases = {
      {{}, "swing,2,6,0.5,50,0,1,0,1,0,1,-1,-0,1,0,2,3,inf,1,1,0"},
      {{"--cost", "0"}, "swing,2,6,0.5,50,0,1,0,1,0,1,-1,-0,1,0,2,3,inf,1,1,0"},
      {{"--cost", "1.5"}, "swing,2,6,0.5,50,0,1,0,-0.5,0,-0.5,-1,-0,0,0.5,3.5,3,0,-0.5,0,0.5"},
      {{"--percent"}, "swing,2,6,0.5,50,0,1,0,0.9708738,0,0.9708738,-1,-0,1,0,1.9417474,3,inf,0.9708738,0.9708738,0"},
      {{"--percent", "--cost", "0.25"},
       "swing,2,6,0.5,50,0,1,0,0.7281553,0,0.7281553,-1,-0,1,0,2.184466,3,inf,0.7281553,0.7281553,0"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"swing", "--x", "0.5", "--y", "50", "--z", "0", "--csv", "s.csv"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Outcome o = Run(args);
    ASSERT_EQ(o.status, 0) << o.err;
    const std::vector<std::string> lines = Lines(scenario.ReadFile("s.csv"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], c.row) << (c.options.empty() ? "" : c.options[0]);
  }
}

// The cells of a table line, blanks dropped.
std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  for (const std::string& c : Split(line, ' ')) {
    if (!c.empty()) cells.push_back(c);
  }
  return cells;
}

// The V of the walk-forward's last line "NAME: out-of-sample total V over K segments".
std::string OutOfSampleTotal(const std::string& out) {
  const std::vector<std::string> lines = Lines(out);
  if (lines.empty()) return "";
  const std::vector<std::string> words = Cells(lines.back());
  return words.size() == 7 && words[1] == "out-of-sample" ? words[3] : "";
}

// 60 records of a saw-toothed fixture, with dates over three months.
void AddSaw(Scenario& scenario) {
  std::vector<Bar> bars;
  for (int i = 0; i < 60; ++i) {
    const float close = 100.0f + 8.0f * static_cast<float>((i * 7) % 11) - static_cast<float>(i % 4);
    bars.push_back({960102.0f + static_cast<float>(i % 28) + 100.0f * static_cast<float>(i / 28), 0, close + 1, close - 1, close});
  }
  scenario.AddDataSet("saw", 5.0f, bars);
  scenario.WriteDirectory({"saw"});
}

// With one combination nothing is chosen, and the replay of every test day is
// a plain run over the records from the first test day's previous record to
// the end: the same total+open to the last bit, however the days are cut
// into segments, and rolling or anchored alike.
TEST_F(BacktestCommand, WalkForwardWithOneCombinationIsThePlainRunOfItsDays) {
  struct Case {
    std::string name;
    int from, to, train, test;
    std::string x, y, z;
    bool anchored;
    std::vector<std::string> figures;  // costs and percent, for both runs
  };
  const std::vector<Case> cases = {
      {"TTRC", 2, 5551, 250, 63, "0.5", "50", "0", false, {}},
      {"TTRC", 1000, 2000, 100, 1, "1.5", "60", "2", false, {}},
      {"TTRC", 1000, 2000, 120, 37, "1", "80", "5", true, {"--cost", "0.05"}},
      {"USDCHF", 2, 1303, 300, 50, "0.3", "70", "10", false, {"--percent", "--cost", "0.001"}},
      {"MSFT", 2, 250, 40, 200, "2", "50", "0", false, {}},
      {"MSFT", 2, 250, 247, 5, "0", "30", "150", false, {"--percent"}},
  };
  for (const Case& c : cases) {
    const std::string window = std::to_string(c.train) + ":" + std::to_string(c.test);
    SCOPED_TRACE(c.name + " " + window + " X " + c.x + " Y " + c.y + " Z " + c.z);
    std::vector<std::string> args = {"--data", kSamples.string() + "/", c.name, "--from",
                                     std::to_string(c.from), "--to", std::to_string(c.to),
                                     "--x", c.x, "--y", c.y, "--z", c.z};
    args.insert(args.end(), c.figures.begin(), c.figures.end());
    std::vector<std::string> walk = args;
    walk.insert(walk.end(), {"--walk-forward", window});
    if (c.anchored) walk.push_back("--anchored");
    const Outcome w = Run(walk);
    ASSERT_EQ(w.status, 0) << w.err;
    args[4] = std::to_string(c.from + c.train);
    const Outcome plain = Run(args);
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(OutOfSampleTotal(w.out), Cells(Lines(plain.out).at(1)).at(14)) << w.out;
  }
}

// Segments of 20 training and 10 test days over records 2-61 of a fixture: 4
// segments (the last test 9 days). Each chooses the best of the grid on its
// training range alone; the replay trades each day with the percentages of
// its segment, a position keeping those it was opened with. The segments'
// CSV, the replay's trades and the final total tell the same story.
TEST_F(BacktestCommand, WalkForwardChoosesOnTrainingDaysAndReplaysOnce) {
  AddSaw(scenario);
  const std::vector<std::string> grid = {"--x", "0:6:1.5", "--y", "20,60,90", "--z", "0,10"};
  for (const bool anchored : {false, true}) {
    SCOPED_TRACE(anchored ? "anchored" : "rolling");
    std::vector<std::string> args = {"saw", "--walk-forward", "20:10", "--csv", "segments.csv",
                                     "--trades", "trades.csv"};
    if (anchored) args.push_back("--anchored");
    args.insert(args.end(), grid.begin(), grid.end());
    const Outcome o = Run(args);
    ASSERT_EQ(o.status, 0) << o.err;
    const std::vector<std::string> lines = Lines(o.out);
    ASSERT_EQ(lines.size(), 7u) << o.out;  // title, header, 4 segments, total
    const std::vector<Row> segments = ReadCsv(scenario.ReadFile("segments.csv"));
    ASSERT_EQ(segments.size(), 4u);
    const int tests[][2] = {{22, 32}, {32, 42}, {42, 52}, {52, 61}};
    for (int k = 0; k < 4; ++k) {
      const Row& s = segments[static_cast<std::size_t>(k)];
      const int trainFrom = anchored ? 2 : tests[k][0] - 20;
      EXPECT_EQ(s.at("train_from"), std::to_string(trainFrom));
      EXPECT_EQ(s.at("train_to"), std::to_string(tests[k][0]));
      EXPECT_EQ(s.at("test_from"), std::to_string(tests[k][0]));
      EXPECT_EQ(s.at("test_to"), std::to_string(tests[k][1]));
      // In sample: the best of the same grid over the training range.
      std::vector<std::string> train = {"saw", "--from", std::to_string(trainFrom), "--to",
                                        std::to_string(tests[k][0]), "--top", "1"};
      train.insert(train.end(), grid.begin(), grid.end());
      const std::vector<std::string> top = Cells(Lines(Run(train).out).at(1));
      EXPECT_EQ(s.at("x") + " " + s.at("y") + " " + s.at("z"), top[4] + " " + top[5] + " " + top[6]);
      EXPECT_EQ(s.at("in_total_open"), top[14]);
    }
    // Every trade carries the percentages of the segment it was opened in, and
    // the closed trades' profits add up, in closing order, to the closed part of
    // the last segment's equity.
    const std::vector<Row> trades = ReadCsv(scenario.ReadFile("trades.csv"));
    float closed = 0.0f;
    for (const Row& t : trades) {
      const int entry = std::stoi(t.at("entry_record"));
      for (int k = 0; k < 4; ++k) {
        if (entry > tests[k][0] && entry <= tests[k][1]) {
          const Row& s = segments[static_cast<std::size_t>(k)];
          EXPECT_EQ(t.at("x") + " " + t.at("y") + " " + t.at("z"), s.at("x") + " " + s.at("y") + " " + s.at("z"))
              << "trade entered on " << entry;
        }
      }
      if (t.at("status") == "closed") closed += Real(t.at("profit"));
    }
    const Row& last = segments.back();
    EXPECT_EQ(closed + Real(last.at("out_open")), Real(last.at("out_equity")));
    EXPECT_EQ(OutOfSampleTotal(o.out), last.at("out_equity"));
  }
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

// Any shape of grid makes a picture of a legible size: a single value on an
// axis, on every axis, or the most an axis may hold. A third parameter that
// varies adds the map of which of its values won each cell beside the first.
TEST_F(BacktestCommand, HeatMapOfAnyGridShape) {
  struct Case {
    std::vector<std::string> grid;
    bool thirdMap;
  };
  const std::vector<Case> cases = {
      {{"--x", "1", "--y", "50", "--z", "0"}, false},
      {{"--x", "1", "--y", "10:100:10", "--z", "0,2,5"}, true},
      {{"--x", "0:4:0.25", "--y", "50", "--z", "0,5"}, true},
      {{"--x", "0:3.595:0.005", "--y", "40,60", "--z", "0"}, false},
      {{"--x", "1,2", "--y", "0.25:180:0.25", "--z", "0:1:0.5"}, true},
  };
  const auto dimension = [](const std::string& png, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k) v = v << 8 | static_cast<unsigned char>(png[at + k]);
    return v;
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--data", kSamples.string() + "/", "MSFT", "--heatmap", "m.png"};
    args.insert(args.end(), c.grid.begin(), c.grid.end());
    const Outcome o = Run(args);
    ASSERT_EQ(o.status, 0) << c.grid[1] << " " << c.grid[3] << ": " << o.err;
    const std::string png = scenario.ReadFile("m.png");
    ASSERT_GT(png.size(), 24u);
    const std::uint32_t width = dimension(png, 16), height = dimension(png, 20);
    // The four lines above the map and the axis titles fit; a map of at
    // least 120 x 160 pixels, at most a pixel a value, plus its legend.
    EXPECT_GE(width, 560u) << c.grid[1];
    EXPECT_GE(height, 104u + 160u + 64u) << c.grid[1];
    EXPECT_LE(height, 104u + 720u + 64u) << c.grid[1];
    if (c.thirdMap) {
      EXPECT_GE(width, 2u * 120u + 2u * 24u + 200u) << c.grid[1];
    } else {
      EXPECT_LE(width, 16u + 8u * 6u + 8u + 720u + 24u + 24u + 80u + 16u) << c.grid[1];
    }
  }
}

// --all: the best row of each listed data set; --since and --until: the
// first record on or after and the last on or before the dates.
TEST_F(BacktestCommand, AllDataSetsAndRangesByDate) {
  scenario.WriteFile("DEFAULT.PTH", kSamples.string() + "/\n");
  const Outcome all = Run({"--all", "--x", "0:3:0.5", "--y", "50,80", "--z", "0,5"});
  ASSERT_EQ(all.status, 0) << all.err;
  const std::vector<std::string> lines = Lines(all.out);
  ASSERT_EQ(lines.size(), 5u) << all.out;  // header, a row a data set, the chart command
  EXPECT_EQ(lines[4].rfind("zelvora --chart MSFT 2 250 --p ", 0), 0u) << lines[4];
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

// A file too large for the disk (here the process's file-size limit, its
// signal ignored) fails the run with the file, what failed and the reason,
// as its last line, and leaves neither the file nor its temporary file; a
// file committed before it stays. Each kind of run writes its files its own
// way.
TEST_F(BacktestCommand, AFileTheDiskRefusesFailsTheRunByNameAndIsNotLeft) {
  struct Case {
    std::vector<std::string> args;
    std::string refused, kept;
  };
  const std::vector<Case> cases = {
      {{"--x", "0:10:0.1", "--y", "10:90:10", "--z", "0", "--csv", "big.csv"}, "big.csv", ""},
      {{"--x", "0.1", "--y", "1", "--z", "0", "--walk-forward", "100:5000", "--csv", "segments.csv",
        "--trades", "big.csv"},
       "big.csv", "segments.csv"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--data", kSamples.string() + "/", "TTRC"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome o = Run(args, "trap '' XFSZ; ulimit -f 64;");
    EXPECT_EQ(o.status, 1) << o.err;
    const std::string says = "zelvora-backtest: " + c.refused + ": cannot write: File too large\n";
    EXPECT_TRUE(o.err.size() >= says.size() && o.err.compare(o.err.size() - says.size(), says.size(), says) == 0)
        << o.err;
    for (const auto& entry : fs::directory_iterator(scenario.dir())) {
      const std::string name = entry.path().filename().string();
      EXPECT_EQ(name.find(c.refused), std::string::npos) << name;
    }
    EXPECT_TRUE(c.kept.empty() || fs::exists(scenario.dir() / c.kept)) << c.kept;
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
      {{"MSFT", "--x", "1", "--y", "50", "--z", "0", "--since", "2001-02-30"}, 2, "no such date"},
      {{"MSFT", "--x", "1", "--y", "50", "--z", "0", "--since", "1.2.2001"}, 2, "YYYY-MM-DD"},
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

// Each ranking puts first the row of the CSV that is best by its figure, among
// those with at least --min-trades closed trades; --all ranks the data sets'
// best rows together only with --percent.
TEST_F(BacktestCommand, RankByAndMinTradesPickTheBestRowOfTheCsv) {
  struct Case {
    std::string rankBy, minTrades, figure;
    bool higher;
  };
  const std::vector<Case> cases = {
      {"total", "0", "", true},
      {"closed", "0", "total_profit", true},
      {"drawdown", "10", "equity_drawdown", false},
      {"profit-factor", "20", "profit_factor", true},
      {"total", "30", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rankBy + " --min-trades " + c.minTrades);
    const std::vector<Row> rows = Sweep({"MSFT", "--x", "0:4:0.5", "--y", "20:100:20", "--z", "0,5",
                                         "--rank-by", c.rankBy, "--min-trades", c.minTrades, "--top", "1"});
    const std::vector<std::string> table = Lines(scenario.ReadFile("out.txt"));
    ASSERT_GE(table.size(), 2u);
    const std::vector<std::string> top = Cells(table[1]);
    const auto figureOf = [&](const Row& r) {
      return c.figure.empty() ? Real(r.at("total_profit")) + Real(r.at("open_profit")) : Real(r.at(c.figure));
    };
    float best = c.higher ? -1e30f : 1e30f;
    for (const Row& r : rows) {
      if (std::stoi(r.at("long_trades")) + std::stoi(r.at("short_trades")) < std::stoi(c.minTrades)) continue;
      best = c.higher ? std::max(best, figureOf(r)) : std::min(best, figureOf(r));
    }
    const int trades = std::stoi(top[7]) + std::stoi(top[8]);
    EXPECT_GE(trades, std::stoi(c.minTrades));
    bool found = false;
    for (const Row& r : rows) {
      if (r.at("x") == top[4] && r.at("y") == top[5] && r.at("z") == top[6]) {
        found = true;
        EXPECT_EQ(figureOf(r), best);
      }
    }
    EXPECT_TRUE(found) << table[1];
  }

  scenario.WriteFile("DEFAULT.PTH", kSamples.string() + "/\n");
  for (const bool percent : {false, true}) {
    std::vector<std::string> args = {"--all", "--x", "0:3:0.5", "--y", "50,80", "--z", "0,5"};
    if (percent) args.push_back("--percent");
    const Outcome o = Run(args);
    ASSERT_EQ(o.status, 0) << o.err;
    const std::vector<std::string> lines = Lines(o.out);
    ASSERT_EQ(lines.size(), 5u) << o.out;
    std::vector<std::string> ranks, names;
    std::vector<float> figures;
    for (std::size_t i = 1; i <= 3; ++i) {
      const std::vector<std::string> cells = Cells(lines[i]);
      ranks.push_back(cells[0]);
      names.push_back(cells[1]);
      figures.push_back(Real(cells[14]));
    }
    if (percent) {
      EXPECT_EQ(ranks, (std::vector<std::string>{"1", "2", "3"}));
      EXPECT_TRUE(figures[0] >= figures[1] && figures[1] >= figures[2]) << o.out;
    } else {
      EXPECT_EQ(ranks, (std::vector<std::string>{"1", "1", "1"}));
      EXPECT_EQ(names, (std::vector<std::string>{"MSFT", "USDCHF", "TTRC"}));
    }
  }
}

// Slips of the command line, each refused or said right.
TEST_F(BacktestCommand, CommandLineSlips) {
  scenario.WriteFile("DEFAULT.PTH", kSamples.string() + "/\n");
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const std::vector<Case> refused = {
      {{"MSFT", "--x", "1", "--x", "2", "--y", "50", "--z", "0"}, "--x is given twice"},
      {{"MSFT", "--all", "--all", "--x", "1", "--y", "50", "--z", "0"}, "--all is given twice"},
      {{"MSFT", "--x", "1", "--y", "50", "--z", "0", "--bogus"}, "unknown option --bogus"},
      {{"MSFT", "--x", "1", "--y", "50", "--z", "0", "--walk-forward", "20:10", "--top", "3"}, "--top"},
      {{"MSFT", "--x", "1", "--y", "50", "--z", "0", "--anchored"}, "--anchored goes with --walk-forward"},
      {{"MSFT", "--x", "0:1000:0.001", "--y", "0:1000:0.001", "--z", "0:1000:0.001"},
       "the grid has 1000003000003000001 combinations; at most 10^15"},
      {{"MSFT", "--x", "1", "--y", "50", "--z", "0", "--rank-by", "luck"}, "total, closed, drawdown"},
  };
  for (const Case& c : refused) {
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    const Outcome o = Run(c.args);
    EXPECT_EQ(o.status, 2) << joined << ": " << o.err;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << joined << ": " << o.err;
    EXPECT_EQ(Lines(o.err).size(), 1u) << joined << ": " << o.err;
  }
  // One combination on one thread: singular nouns, and the instruction set
  // named as the man page names it.
  const Outcome one = Run({"MSFT", "--x", "1", "--y", "50", "--z", "0", "--threads", "1"});
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_NE(one.err.find(": 1 combination in "), std::string::npos) << one.err;
  EXPECT_NE(one.err.find(", 1 thread)"), std::string::npos) << one.err;
  EXPECT_EQ(one.err.find("AVX3"), std::string::npos) << one.err;
}

// The command under the table opens the best row on the chart: its X, Y and
// Z read back as the very reals of the row, and --data is named when given.
// --trades names the same command for the combination it lists. A best row
// on the lowest or highest value of an axis is warned about.
TEST_F(BacktestCommand, BestRowAsAChartCommandAndTheEdgeWarning) {
  const std::string data = kSamples.string() + "/";
  const Outcome o = Run({"--data", data, "USDCHF", "--from", "1000", "--to", "1300", "--x",
                         "0.1:1.5:0.1", "--y", "10:90:20", "--z", "0,0.3,5", "--top", "1",
                         "--trades", "t.csv"});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::vector<std::string> lines = Lines(o.out);
  ASSERT_EQ(lines.size(), 3u) << o.out;
  const std::vector<std::string> best = Cells(lines[1]);
  const std::vector<std::string> command = Cells(lines[2]);
  ASSERT_EQ(command.size(), 9u) << lines[2];
  EXPECT_EQ(std::vector<std::string>(command.begin(), command.begin() + 7),
            (std::vector<std::string>{"zelvora", "--data", data, "--chart", "USDCHF", "1000", "1300"}));
  EXPECT_EQ(command[7], "--p");
  const std::vector<std::string> p = Split(command[8]);
  ASSERT_EQ(p.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    float typed = 0.0f;
    ASSERT_TRUE(ParseReal(p[static_cast<std::size_t>(k)], typed)) << p[static_cast<std::size_t>(k)];
    EXPECT_EQ(typed, Real(best[static_cast<std::size_t>(4 + k)]));
  }
  EXPECT_NE(o.err.find("to chart them: " + lines[2]), std::string::npos) << o.err;

  // MSFT's best of x 0:4:0.5, y 10:100:10 and z 0,5 is x 2.5 y 80 z 5.
  struct Case {
    std::vector<std::string> grid;
    std::string warning;  // "" for none
  };
  const std::vector<Case> cases = {
      {{"--x", "0:4:0.5", "--y", "10:100:10", "--z", "0,5"}, "(z 5 is the highest z given)"},
      {{"--x", "2:3:0.5", "--y", "70:90:10", "--z", "5"}, ""},
      {{"--x", "2.5:4:0.5", "--y", "80:100:10", "--z", "4:5:0.5"},
       "(x 2.5 is the lowest x given, y 80 is the lowest y given, z 5 is the highest z given)"},
      {{"--x", "1", "--y", "50", "--z", "0"}, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--data", data, "MSFT"};
    args.insert(args.end(), c.grid.begin(), c.grid.end());
    const Outcome e = Run(args);
    ASSERT_EQ(e.status, 0) << e.err;
    const std::size_t at = e.err.find("the best lies on the edge of the grid");
    if (c.warning.empty()) {
      EXPECT_EQ(at, std::string::npos) << e.err;
    } else {
      EXPECT_NE(e.err.find("MSFT: the best lies on the edge of the grid " + c.warning), std::string::npos)
          << e.err;
    }
  }
}

// A run longer than the chart's 301 records gives the command of its last 301,
// which zelvora --chart takes, with a shell comment that says so: pasted
// whole, the line still runs.
TEST_F(BacktestCommand, ALongRunsChartCommandOpensItsLast301Records) {
  const std::string data = kSamples.string() + "/";
  const Outcome o = Run({"--data", data, "TTRC", "--x", "0.5", "--y", "50", "--z", "0"});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::vector<std::string> lines = Lines(o.out);
  ASSERT_EQ(lines.size(), 3u) << o.out;
  EXPECT_EQ(lines[2], "zelvora --data " + data +
                          " --chart TTRC 5251 5551 --p 0.5,50,0  # the chart holds 301 records: the "
                          "last 301 of 2-5551, replayed from the first of them");
}

// --count runs nothing and writes nothing: it says what the run would cost.
TEST_F(BacktestCommand, CountSaysWhatARunWouldCostAndRunsNothing) {
  const Outcome o = Run({"--data", kSamples.string() + "/", "MSFT", "--x", "0:4.99:0.01", "--y",
                         "1:100:1", "--z", "0,5", "--csv", "all.csv", "--count"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("MSFT records 2-250"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("100000 combinations over 248 days"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("estimated time: about "), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("CSV: about "), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("(100000 rows)"), std::string::npos) << o.out;
  EXPECT_EQ(o.err, "");
  EXPECT_FALSE(fs::exists(scenario.dir() / "all.csv"));
}

// Every output path is tried before the sweep: a heat map that cannot be
// written stops the run before any work, and leaves no trade list behind.
TEST_F(BacktestCommand, OutputPathsAreTriedBeforeTheSweep) {
  const Outcome o = Run({"--data", kSamples.string() + "/", "MSFT", "--x", "0:4:0.5", "--y", "50",
                         "--z", "0", "--trades", "t.csv", "--csv", "all.csv", "--heatmap",
                         "no/such/dir/map.png"});
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_NE(o.err.find("no/such/dir/map.png"), std::string::npos) << o.err;
  EXPECT_EQ(o.err.find("combinations in"), std::string::npos) << "the sweep ran: " << o.err;
  EXPECT_EQ(o.out, "");
  for (const auto& entry : fs::directory_iterator(scenario.dir())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name.find("t.csv") == std::string::npos && name.find("all.csv") == std::string::npos)
        << name;
  }
}

// --all reports a data set it cannot read, runs the others, and exits 1.
TEST_F(BacktestCommand, AllGoesPastADamagedDataSet) {
  std::vector<Bar> bars;
  for (int i = 0; i < 20; ++i) {
    const float close = 50.0f + static_cast<float>((i * 5) % 7);
    bars.push_back({960102.0f + static_cast<float>(i), 0, close + 1, close - 1, close});
  }
  scenario.AddDataSet("first", 5.0f, bars);
  scenario.AddDataSet("last", 5.0f, bars);
  scenario.WriteDirectory({"first", "broken", "last"});
  scenario.WriteFile("data/broken.hdr", "5\n");
  scenario.WriteFile("data/broken.ndx", "\x03");
  const Outcome o = Run({"--all", "--x", "0:3:1", "--y", "50", "--z", "0", "--csv", "all.csv"});
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_NE(o.err.find("broken"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("1 data set could not be read"), std::string::npos) << o.err;
  const std::vector<std::string> lines = Lines(o.out);
  ASSERT_EQ(lines.size(), 4u) << o.out;
  EXPECT_NE(lines[1].find(" first "), std::string::npos);
  EXPECT_NE(lines[2].find(" last "), std::string::npos);
  EXPECT_EQ(ReadCsv(scenario.ReadFile("all.csv")).size(), 8u);
}

// Memory follows the work, not the layout of the grid: 9 million
// combinations on x and y, or on y and z, run within the same address space
// (that once held a heat map's cells for every x and y on every run). A run
// that does run out of memory says so and leaves no partial file.
TEST_F(BacktestCommand, MemoryBoundedOnEitherAxisLayoutAndNoPartialFileWhenItRunsOut) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers reserve far more address space than any limit here";
#endif
  const std::string limit = "ulimit -v 150000 && ";
  const std::vector<std::string> range = {"--data", kSamples.string() + "/", "MSFT", "--from", "2",
                                          "--to", "12", "--top", "1"};
  const std::vector<std::vector<std::string>> layouts = {
      {"--x", "0:2999:1", "--y", "0:2999:1", "--z", "0"},
      {"--x", "0", "--y", "0:2999:1", "--z", "0:2999:1"},
  };
  for (const auto& layout : layouts) {
    std::vector<std::string> args = range;
    args.insert(args.end(), layout.begin(), layout.end());
    const Outcome o = Run(args, limit);
    EXPECT_EQ(o.status, 0) << layout[1] << " " << layout[3] << ": " << o.err;
  }
  // A million rows kept for the table cannot fit: the run stops cleanly.
  const Outcome o = Run({"--data", kSamples.string() + "/", "MSFT", "--from", "2", "--to", "12",
                         "--x", "0:1999:1", "--y", "0:999:1", "--z", "0", "--top", "1000000",
                         "--csv", "all.csv"},
                        "ulimit -v 100000 && ");
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_NE(o.err.find("out of memory"), std::string::npos) << o.err;
  for (const auto& entry : fs::directory_iterator(scenario.dir())) {
    EXPECT_EQ(entry.path().filename().string().find("all.csv"), std::string::npos)
        << entry.path().filename();
  }
}

}  // namespace
}  // namespace zelvora::testing
