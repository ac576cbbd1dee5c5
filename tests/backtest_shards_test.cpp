// What shards and batch jobs rest on: CSV rows that read back as the very
// reals and counts written (the merge rebuilds its results from them), the
// shard line read back as written whatever a name holds, and the progress
// lines of a batch log at most every ten seconds, on a clock the test drives.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "backtest/csv_output.h"
#include "backtest/progress.h"
#include "backtest/shard_header.h"

namespace zelvora::backtest {
namespace {

std::uint32_t Bits(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

float FromBits(std::uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Every real written reads back as the same bits: the edges of single
// precision, and a walk over the whole range of bit patterns.
TEST(CsvRows, ReadBackAsTheSameRealsAndCounts) {
  std::vector<float> reals = {0.0f, -0.0f, 0.1f, -1.5e-05f, 1.0f / 3.0f, 16777217.0f,
                              std::numeric_limits<float>::min(), std::numeric_limits<float>::denorm_min(),
                              -std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max(),
                              std::numeric_limits<float>::lowest(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity()};
  for (std::uint64_t bits = 0; bits < (1ull << 32); bits += 65521) {
    const float value = FromBits(static_cast<std::uint32_t>(bits));
    if (!std::isnan(value)) reals.push_back(value);
  }
  for (std::size_t i = 0; i < reals.size(); ++i) {
    ComboResult r;
    r.x = reals[i];
    r.y = reals[(i + 1) % reals.size()];
    r.z = reals[(i + 2) % reals.size()];
    r.longTrades = static_cast<std::int16_t>(i % 32768);
    r.shortTrades = static_cast<std::int16_t>(32767 - i % 32768);
    r.longProfit = reals[(i + 3) % reals.size()];
    r.shortProfit = reals[(i + 4) % reals.size()];
    r.openPosition = static_cast<std::int16_t>(static_cast<int>(i % 3) - 1);
    r.openProfit = reals[(i + 5) % reals.size()];
    std::string line;
    AppendCsvRow(line, "A,B", -7, 2147483647, r);
    ASSERT_EQ(line.back(), '\n');
    std::string name;
    std::int32_t from = 0, to = 0;
    ComboResult back;
    ASSERT_TRUE(ParseCsvRow(std::string_view(line).substr(0, line.size() - 1), name, from, to, back))
        << line;
    EXPECT_EQ(name, "A,B");
    EXPECT_EQ(from, -7);
    EXPECT_EQ(to, 2147483647);
    for (const auto& [a, b] : {std::pair{r.x, back.x}, {r.y, back.y}, {r.z, back.z},
                               {r.longProfit, back.longProfit}, {r.shortProfit, back.shortProfit},
                               {r.openProfit, back.openProfit}}) {
      ASSERT_EQ(Bits(a), Bits(b)) << line;
    }
    EXPECT_EQ(back.longTrades, r.longTrades);
    EXPECT_EQ(back.shortTrades, r.shortTrades);
    EXPECT_EQ(back.openPosition, r.openPosition);
  }
}

TEST(CsvRows, RefuseWhatIsNoRow) {
  const std::vector<std::string> lines = {
      "",
      "MSFT",
      "MSFT,2,250,1,50,0,1,0,1,0,1,0",             // a field short
      ",2,250,1,50,0,1,0,1,0,1,0,0",               // no name
      "MSFT,2,250,1,50,0,1,0,1,0,1,0,0x",          // not a number
      "MSFT,2,250,1,50,0,1,0,1,0,1,0,",            // empty field
      "MSFT,2,250,1,50,0,40000,0,1,0,1,0,0",       // a trade count beyond its type
      "MSFT,2.5,250,1,50,0,1,0,1,0,1,0,0",         // a record number with a fraction
  };
  for (const std::string& line : lines) {
    std::string name;
    std::int32_t from = 0, to = 0;
    ComboResult r;
    EXPECT_FALSE(ParseCsvRow(line, name, from, to, r)) << line;
  }
}

// Names, specs and ranges come back exactly, blanks, commas, percent signs
// and all, and the line holds no blank but those between its pairs.
TEST(ShardLine, ReadsBackAsWritten) {
  ShardHeader h;
  h.version = "1.0.0";
  h.shard = 3;
  h.shards = 8;
  h.top = 10;
  h.rows = 12345678901ull;
  h.setCount = 8000;
  h.names = "0123456789abcdef";
  h.window = "--from 2 --until 20011231";
  h.x = "0:5:0.25";
  h.y = "50,60";
  h.z = "1e-3";
  h.options = "none";
  h.sets = {{"A B,%=C", 2, 250, 19960102, 19961231, "00000000deadbeef"}, {"MSFT", 5, 9, 20000101, 20000107, "0"}};
  const std::string line = h.Format();
  EXPECT_EQ(line.rfind("#zelvora-backtest-shard ", 0), 0u);
  EXPECT_EQ(std::count(line.begin(), line.end(), ' '), 11 + 2);  // 11 pairs, 2 data sets
  const Result<ShardHeader> back = ParseShardHeader(line);
  ASSERT_TRUE(back.ok()) << back.message();
  EXPECT_EQ(back.value().Format(), line);
  EXPECT_EQ(back.value().sets.at(0).name, "A B,%=C");
  EXPECT_EQ(back.value().window, h.window);
  EXPECT_EQ(back.value().rows, h.rows);

  const std::vector<std::pair<std::string, std::string>> bad = {
      {"dataset,from,to", "not the shard line"},
      {line.substr(0, line.find(" shard=")), "no shard="},
      {std::string(line).replace(line.find("shard=3/8"), 9, "shard=9/8"), "not K/N"},
      {std::string(line).replace(line.find("rows="), 5, "rows=-"), "not a count"},
      {line + " set=X,1,2", "not name,from,to"},
      {line + " junk", "no key=value"},
      {std::string(line).replace(line.find("x=0"), 3, "x=%G"), "not percent-encoded"},
  };
  for (const auto& [text, says] : bad) {
    const Result<ShardHeader> refused = ParseShardHeader(text);
    EXPECT_FALSE(refused.ok()) << text;
    EXPECT_NE(refused.message().find(says), std::string::npos) << text << ": " << refused.message();
  }
}

// The log style writes a line only when ten seconds have passed since the
// last one, whatever the rate of Advance calls; the other styles as before.
TEST(Progress, BatchLogLineAtMostEveryTenSeconds) {
  using namespace std::chrono;
  struct Case {
    Progress::Style style;
    milliseconds step;     // the clock's move between calls
    int calls;
    int lines;             // writes expected
  };
  const std::vector<Case> cases = {
      {Progress::Style::kLog, milliseconds(3000), 14, 3},     // 42 s: at 12, 24 and 36 s
      {Progress::Style::kLog, milliseconds(10), 5000, 5},     // 50 s in small steps: 10, 20, ... 50
      {Progress::Style::kLog, milliseconds(9999), 1, 0},
      {Progress::Style::kLog, milliseconds(10000), 1, 1},
      {Progress::Style::kLog, milliseconds(25000), 3, 3},     // a slow run: every call
      {Progress::Style::kNone, milliseconds(25000), 3, 0},
      {Progress::Style::kBar, milliseconds(100), 10, 6},      // from half a second on, each 100 ms
  };
  for (const Case& c : cases) {
    steady_clock::time_point now{};
    std::vector<std::string> written;
    std::vector<steady_clock::time_point> at;
    {
      Progress p(1000000, "sweep", c.style, [&] { return now; },
                 [&](const std::string& text) {
                   written.push_back(text);
                   at.push_back(now);
                 });
      for (int i = 0; i < c.calls; ++i) {
        now += c.step;
        p.Advance(1);
      }
      at.push_back(now);
    }
    int lines = 0;
    for (std::size_t i = 0; i < written.size(); ++i) {
      if (c.style == Progress::Style::kLog) {
        EXPECT_EQ(written[i].back(), '\n');
        if (i > 0) {
          EXPECT_GE(at[i] - at[i - 1], seconds(10));
        }
        ++lines;
      } else if (written[i].find(" [") != std::string::npos) {
        ++lines;
      }
    }
    EXPECT_EQ(lines, c.lines) << "step " << c.step.count() << " ms, " << c.calls << " calls";
  }
  EXPECT_EQ(Progress::LogLine(250000, 1000000, 30.0, "sweep"),
            "zelvora-backtest: sweep 250000 of 1000000 combinations (25%), 0:30 elapsed, about 1:30 left\n");
  EXPECT_EQ(Progress::LogLine(0, 10, 10.0, "walk-forward"),
            "zelvora-backtest: walk-forward 0 of 10 combinations (0%), 0:10 elapsed\n");
}

}  // namespace
}  // namespace zelvora::backtest
