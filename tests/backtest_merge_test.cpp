// zelvora-backtest --merge as a user runs it: shards of a sweep run as
// separate processes over the bundled samples and small fixtures, then merged;
// the table, the CSV and the heat map must be byte for byte those of one run
// over the whole grid, on several grids, data sets and shard counts, with
// empty shards and ties. Then each way a set of files can fail to be one
// sweep, each refused with its reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/scenario.h"

namespace zelvora::testing {
namespace {

namespace fs = std::filesystem;

const std::string kSamples = (fs::path(ZELVORA_BINARY_DIR) / "samples" / "data").string() + "/";

std::string Join(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& a : args) text += a + " ";
  return text;
}

// A run's standard output as a merge prints it: the command under the table
// that charts the best row names no data directory, which the shards' files
// do not record.
std::string AsMerged(std::string out) {
  const std::string data = "zelvora --data " + kSamples + " --chart ";
  const std::size_t at = out.rfind(data);
  if (at != std::string::npos) out.replace(at, data.size(), "zelvora --chart ");
  return out;
}

std::vector<std::string> Plus(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class BacktestMerge : public ::testing::Test {
 protected:
  Outcome Run(const std::vector<std::string>& args) {
    return scenario.RunCommand(ZELVORA_BACKTEST, args);
  }
  // Runs the sweep `args` as shards 1..n, each writing part-K.csv (and
  // top-K.csv with `top`); the files' names.
  std::vector<std::string> RunShards(const std::vector<std::string>& args, int n, const std::string& prefix = "part",
                                     const std::string& top = "") {
    std::vector<std::string> files;
    for (int k = 1; k <= n; ++k) {
      const std::string file = prefix + "-" + std::to_string(k) + ".csv";
      std::vector<std::string> shard = Plus(args, {"--shard", std::to_string(k) + "/" + std::to_string(n)});
      shard = Plus(shard, top.empty() ? std::vector<std::string>{"--csv", file}
                                      : std::vector<std::string>{"--top", top, "--top-csv", file});
      const Outcome o = Run(shard);
      EXPECT_EQ(o.status, 0) << Join(shard) << o.err;
      files.push_back(file);
    }
    return files;
  }
  // Merges `files` with `extra` options; fails the test on an error.
  Outcome Merge(const std::vector<std::string>& files, const std::vector<std::string>& extra = {}) {
    const Outcome o = Run(Plus(Plus({"--merge"}, files), extra));
    EXPECT_EQ(o.status, 0) << o.err;
    return o;
  }

  Scenario scenario;
};

// The worked example's closes: every combination of the grid ties.
void AddTies(Scenario& scenario) {
  std::vector<Bar> bars;
  const float closes[] = {100, 103, 106, 104, 102};
  for (int i = 0; i < 5; ++i) {
    bars.push_back({960102.0f + static_cast<float>(i), 0, closes[i] + 1, closes[i] - 1, closes[i]});
  }
  scenario.AddDataSet("swing", 5.0f, bars);
  scenario.WriteDirectory({"swing"});
}

TEST_F(BacktestMerge, GivesTheTableCsvAndHeatMapOfOneRunByteForByte) {
  struct Case {
    std::string what;
    std::vector<std::string> sweep;  // data sets, range and grid
    std::vector<int> shardCounts;
    bool heatMap;
    std::vector<std::string> output;  // --top and --axes
  };
  const std::vector<Case> cases = {
      {"one data set", {"--data", kSamples, "USDCHF", "--from", "500", "--to", "800", "--x", "0:2:0.25",
                        "--y", "10:90:20", "--z", "0,5,50"}, {1, 2, 7}, true, {}},
      {"heat map over y and z, top 25", {"--data", kSamples, "MSFT", "--x", "0:4:0.5", "--y", "10:100:10",
                                         "--z", "0,5"}, {3}, true, {"--axes", "y,z", "--top", "25"}},
      {"two data sets split inside one", {"--data", kSamples, "MSFT", "TTRC", "--since", "2000-10-01",
                                          "--x", "0.5:3:0.5", "--y", "50,80", "--z", "0,10"}, {2, 5}, false, {}},
      {"every data set, top 3 each", {"--data", kSamples, "--all", "--x", "0:3:1", "--y", "40,90", "--z", "0"},
       {4}, false, {"--top", "3"}},
      {"empty shards: 2 combinations in 5 shards", {"--data", kSamples, "TTRC", "--x", "1,2", "--y", "50",
                                                   "--z", "0"}, {5}, true, {}},
      {"ties across shards", {"swing", "--x", "0.5,2", "--y", "50", "--z", "0,10"}, {4}, true, {}},
      {"one combination", {"--data", kSamples, "MSFT", "--x", "1", "--y", "50", "--z", "0"}, {3}, true, {}},
      {"costs, percent and another ranking, as the shards ran them",
       {"--data", kSamples, "USDCHF", "MSFT", "--x", "0:2:0.25", "--y", "10:90:20", "--z", "0,5", "--cost",
        "0.001", "--percent", "--rank-by", "profit-factor", "--min-trades", "5"}, {3}, false, {"--top", "4"}},
  };
  AddTies(scenario);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> outputs =
        Plus(Plus({"--csv", "whole.csv"}, c.heatMap ? std::vector<std::string>{"--heatmap", "whole.png"}
                                                    : std::vector<std::string>{}),
             c.output);
    const Outcome whole = Run(Plus(c.sweep, outputs));
    ASSERT_EQ(whole.status, 0) << whole.err;
    for (int n : c.shardCounts) {
      SCOPED_TRACE(std::to_string(n) + " shards");
      std::vector<std::string> files = RunShards(c.sweep, n);
      // The order the files are given in does not matter.
      std::reverse(files.begin(), files.end());
      std::vector<std::string> merged = {"--csv", "merged.csv"};
      if (c.heatMap) merged = Plus(merged, {"--heatmap", "merged.png"});
      const Outcome m = Merge(files, Plus(merged, c.output));
      EXPECT_EQ(m.out, AsMerged(whole.out));
      EXPECT_TRUE(scenario.ReadFile("merged.csv") == scenario.ReadFile("whole.csv"));
      if (c.heatMap) {
        EXPECT_TRUE(scenario.ReadFile("merged.png") == scenario.ReadFile("whole.png"));
      }
      // A shard's CSV is the whole CSV's share once its #-line is skipped.
      const std::string part = scenario.ReadFile(files.back());
      EXPECT_EQ(part.rfind("#zelvora-backtest-shard ", 0), 0u);
      const std::string rows = part.substr(part.find('\n') + 1);
      EXPECT_EQ(scenario.ReadFile("whole.csv").rfind(rows, 0), 0u);
    }
  }
}

// Whole CSVs hold every row's figures: one set of shards, merged with each
// ranking the backtest offers, gives what one run with that ranking gives,
// ties and all; best-rows files rank only as they were kept.
TEST_F(BacktestMerge, WholeCsvsRankAsOneRunWithTheMergesRanking) {
  AddTies(scenario);
  struct Sweep {
    std::string what;
    std::vector<std::string> args;
    bool heatMap;
  };
  const std::vector<Sweep> sweeps = {
      {"one data set", {"--data", kSamples, "USDCHF", "--from", "500", "--to", "800", "--x", "0:2:0.25", "--y",
                        "10:90:20", "--z", "0,5"}, true},
      {"two data sets, costs and percent", {"--data", kSamples, "MSFT", "TTRC", "--since", "2000-10-01", "--x",
                                            "0.5:3:0.5", "--y", "50,80", "--z", "0,10", "--cost", "0.05",
                                            "--percent"}, false},
      {"every combination ties", {"swing", "--x", "0.5,2", "--y", "50", "--z", "0,10"}, true},
  };
  const std::vector<std::vector<std::string>> rankings = {
      {"--rank-by", "total"},    {"--rank-by", "closed"},         {"--rank-by", "drawdown"},
      {"--rank-by", "profit-factor"}, {"--min-trades", "3"},      {"--rank-by", "drawdown", "--min-trades", "2"},
  };
  for (const Sweep& s : sweeps) {
    SCOPED_TRACE(s.what);
    const std::vector<std::string> files = RunShards(s.args, 3);
    for (const std::vector<std::string>& ranking : rankings) {
      SCOPED_TRACE(Join(ranking));
      std::vector<std::string> outputs = Plus({"--top", "4", "--csv", "whole.csv"}, ranking);
      if (s.heatMap) outputs = Plus(outputs, {"--heatmap", "whole.png"});
      const Outcome whole = Run(Plus(s.args, outputs));
      ASSERT_EQ(whole.status, 0) << whole.err;
      std::vector<std::string> merged = Plus({"--top", "4", "--csv", "merged.csv"}, ranking);
      if (s.heatMap) merged = Plus(merged, {"--heatmap", "merged.png"});
      EXPECT_EQ(Merge(files, merged).out, AsMerged(whole.out));
      EXPECT_TRUE(scenario.ReadFile("merged.csv") == scenario.ReadFile("whole.csv"));
      if (s.heatMap) {
        EXPECT_TRUE(scenario.ReadFile("merged.png") == scenario.ReadFile("whole.png"));
      }
    }
  }
  // Best-rows files kept by one ranking merge by it, and refuse another.
  const std::vector<std::string> sweep = Plus(sweeps[0].args, {"--rank-by", "closed"});
  const std::vector<std::string> top = RunShards(sweep, 3, "top", "5");
  EXPECT_EQ(Merge(top, {"--rank-by", "closed", "--top", "5"}).out, AsMerged(Run(Plus(sweep, {"--top", "5"})).out));
  const Outcome other = Run(Plus(Plus({"--merge"}, top), {"--rank-by", "drawdown"}));
  EXPECT_EQ(other.status, 2);
  EXPECT_NE(other.err.find("these files hold each data set's best 5 rows by --rank-by closed; they rank only so"
                           " (--rank-by drawdown needs the shards' whole CSVs: --shard K/N --csv FILE)"),
            std::string::npos) << other.err;
  EXPECT_EQ(other.out, "");
}

// Each shard keeps only each data set's best K; the merge of those files
// prints the same table as one run, for K and for fewer.
TEST_F(BacktestMerge, BestRowsOfEachShardGiveTheGlobalTop) {
  const std::vector<std::string> sweep = {"--data", kSamples, "MSFT", "USDCHF", "--x", "0:3:0.25",
                                          "--y", "20:90:10", "--z", "0,5,20"};
  const std::vector<std::string> files = RunShards(sweep, 6, "top", "8");
  for (const std::string k : {"8", "3", "1"}) {
    SCOPED_TRACE("--top " + k);
    const Outcome whole = Run(Plus(sweep, {"--top", k}));
    ASSERT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(Merge(files, {"--top", k}).out, AsMerged(whole.out));
  }
  // Without --top: the best of each data set, as one run prints it.
  EXPECT_EQ(Merge(files).out, AsMerged(Run(sweep).out));
  // A top CSV is in grid order, with at most K rows of each data set.
  std::istringstream in(scenario.ReadFile(files[2]));
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) rows += line[0] != '#' && line.rfind("dataset,", 0) != 0;
  EXPECT_LE(rows, 16);
  EXPECT_GT(rows, 0);
}

TEST_F(BacktestMerge, RefusesFilesThatAreNotOneSweepAndSaysWhy) {
  AddTies(scenario);
  const std::vector<std::string> sweep = {"--data", kSamples, "USDCHF", "--from", "600", "--to", "900",
                                          "--x", "0:2:0.5", "--y", "20,60", "--z", "0,5"};
  const std::vector<std::string> p = RunShards(sweep, 3);
  const std::vector<std::string> t = RunShards(sweep, 3, "top", "4");
  // Variants of shard 2 and of the files.
  const auto shard2 = [&](const std::vector<std::string>& args, const std::string& file) {
    const Outcome o = Run(Plus(args, {"--shard", "2/3", "--csv", file}));
    EXPECT_EQ(o.status, 0) << o.err;
    return file;
  };
  std::vector<std::string> otherGrid = sweep, otherRange = sweep;
  otherGrid[8] = "0:2:0.25";
  otherRange[4] = "601";
  const std::string grid2 = shard2(otherGrid, "grid-2.csv");
  const std::string range2 = shard2(otherRange, "range-2.csv");
  const std::string split = RunShards(sweep, 4, "four")[1];
  const std::string original = scenario.ReadFile(p[1]);
  const auto edited = [&](const std::string& name, const std::string& from, const std::string& to) {
    std::string text = original;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    scenario.WriteFile(name, text);
    return name;
  };
  const std::string header = original.substr(0, original.find('\n'));
  const std::string rowCount = header.substr(header.find(" rows=") + 6, header.find(' ', header.find(" rows=") + 1) - header.find(" rows=") - 6);
  const std::string digest = header.substr(header.rfind(',') + 1);
  const std::string lastRow = original.substr(original.rfind('\n', original.size() - 2) + 1);
  scenario.WriteFile("cut-row.csv", original.substr(0, original.size() - 5));
  scenario.WriteFile("cut-line.csv", original.substr(0, original.size() - lastRow.size()));
  scenario.WriteFile("extra.csv", original + lastRow);
  const std::string secondRow = original.substr(original.find("\nUSDCHF,") + 1);
  const std::string row = secondRow.substr(0, secondRow.find('\n'));
  const std::string rowX = row.substr(row.find(",900,") + 5, row.find(',', row.find(",900,") + 5) - row.find(",900,") - 5);
  scenario.WriteFile("plain.csv", original.substr(original.find('\n') + 1));
  const Outcome swingShard = Run({"swing", "--x", "0:2:0.5", "--y", "20,60", "--z", "0,5", "--shard", "2/3",
                                  "--csv", "swing-2.csv"});
  ASSERT_EQ(swingShard.status, 0) << swingShard.err;

  struct Case {
    std::vector<std::string> files;
    std::vector<std::string> extra;
    int status;
    std::string says;
  };
  const std::vector<Case> cases = {
      {{p[0], p[2]}, {}, 1, "shard 2 of 3 is missing"},
      {{p[0], p[1]}, {}, 1, "shard 3 of 3 is missing"},
      {{p[0], p[1], p[1], p[2]}, {}, 1, "shard 2 of 3 is given twice: part-2.csv and part-2.csv"},
      {{p[0], grid2, p[2]}, {}, 1, "different grids"},
      {{p[0], range2, p[2]}, {}, 1, "different ranges (--from 600 --to 900 and --from 601 --to 900)"},
      {{p[0], "swing-2.csv", p[2]}, {}, 1, "different data sets"},
      {{p[0], edited("data-2.csv", digest, "0123456789abcdef"), p[2]}, {}, 1, "ran different data: USDCHF records 600-900"},
      {{p[0], edited("options-2.csv", "options=none", "options=--cost%200.1"), p[2]}, {}, 1, "different options"},
      {{p[0], edited("version-2.csv", "version=", "version=0.9"), p[2]}, {}, 1, "one version"},
      {{p[0], split, p[2]}, {}, 1, "different splits (3 and 4 shards)"},
      {{p[0], t[1], p[2]}, {}, 1, "merge files of one kind"},
      {{p[0], "cut-row.csv", p[2]}, {}, 1, "cut short"},
      {{p[0], "cut-line.csv", p[2]}, {}, 1, "truncated"},
      {{p[0], "extra.csv", p[2]}, {}, 1, "more rows than"},
      {{p[0], edited("count-2.csv", " rows=" + rowCount + " ", " rows=" + rowCount + "0 "), p[2]}, {}, 1,
       "rows where its share of the work holds " + rowCount},
      {{p[0], edited("figure-2.csv", "\nUSDCHF,600,900," + rowX + ",", "\nUSDCHF,600,900," + rowX + "0,"), p[2]}, {}, 1,
       "is not a row as zelvora-backtest writes it"},
      {{p[0], edited("moved-2.csv", "\nUSDCHF,600,900," + rowX + ",", "\nUSDCHF,600,900,7,"), p[2]}, {}, 1,
       "is not the row its place in the shard holds"},
      {{p[0], "plain.csv", p[2]}, {}, 1, "plain.csv is no shard's CSV"},
      {{p[0], "nosuch.csv", p[2]}, {}, 1, "nosuch.csv: No such file"},
      {t, {"--csv", "m.csv"}, 2, "--csv and --heatmap need the shards' whole CSVs"},
      {t, {"--heatmap", "m.png"}, 2, "--csv and --heatmap need the shards' whole CSVs"},
      {t, {"--top", "5"}, 2, "--top 4 or fewer"},
      {{}, {}, 2, "--merge needs the shards' CSV files"},
      {p, {"--x", "1"}, 2, "give no --x"},
      {p, {"--trades", "t.csv"}, 2, "--trades"},
      {p, {"--cost", "0.1"}, 2, "--merge counts each trade as the shards did (their #-line says how); give no --cost"},
      {p, {"--percent"}, 2, "give no --cost or --percent"},
      {t, {"--min-trades", "2"}, 2, "best 4 rows by --rank-by total; they rank only so (--rank-by total --min-trades 2"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> args = Plus(Plus({"--merge"}, c.files), c.extra);
    SCOPED_TRACE(Join(args));
    const Outcome o = Run(args);
    EXPECT_EQ(o.status, c.status) << o.err;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    EXPECT_EQ(o.err.rfind("zelvora-backtest: ", 0), 0u) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_FALSE(fs::exists(scenario.dir() / "m.csv"));
  }
  // The three shards as given merge.
  EXPECT_EQ(Merge(p).out, AsMerged(Run(sweep).out));
}

}  // namespace
}  // namespace zelvora::testing
