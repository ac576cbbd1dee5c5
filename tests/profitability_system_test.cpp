// The Profitability System through zelvora-headless: the day row, the entry
// and exit messages, the marker, the trade lines and the summary, on a small
// hand-made window whose every figure is worked out here.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/scenario.h"

namespace zelvora::testing {
namespace {

// Records 2 to 12 (N = 10) of a data set with 5 fields a record, all in
// January 1996. With X = 2, Y = 50, Z = 0:
//   record 3  +3%      long at 103 (a record with no bar)
//   record 5  104      profit 1 against a best of 3: the long closes, +1
//   record 7  -3.85%   short at 100
//   record 9  99       profit 1 against a best of 4: the short closes, +1
//   record 11 -4.04%   short at 95, still open at 93 on record 12: worth 2
constexpr int kStart = 2;
constexpr int kEnd = 12;
const std::vector<float> kCloses = {100, 103, 106, 104, 104, 100, 96, 99, 99, 95, 93};
const std::vector<float> kDates = {960102, 960103, 960104, 960105, 960108, 960109,
                                   960110, 960111, 960112, 960115, 960116};

// Highs and lows one above and below the close: the highest high is 107
// (record 4) and the lowest low 92, so the chart's factor is -240 / 15 = -16.
constexpr float kHighest = 107.0f;
constexpr float kFactor = -16.0f;

float Close(int record) { return kCloses.at(static_cast<std::size_t>(record - kStart)); }

// Where the chart puts record r of a window ending at `end`: bars 640 / N
// apart from 630 leftwards; records whose x would fall below 10 get no bar
// and keep x 0 and y 0.
struct Point {
  int x, y;
};
Point ChartPoint(int record, int end = kEnd) {
  const int spacing = static_cast<int>(std::lround(640.0 / (end - kStart)));
  const int x = 630 - (end - record + 1) * spacing;
  if (x < 10) return {0, 0};
  const float y = (Close(record) - kHighest) * kFactor + 150.0f;
  return {x, static_cast<int>(std::floor(y + 0.5f))};
}

// P, then X = 2, Y = 50, Z = 0 and the step-through answer.
std::string Answers(const std::string& stepThrough) {
  return "P2{enter}50{enter}0{enter}" + stepThrough;
}

class ProfitabilitySystem : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<Bar> bars;
    for (std::size_t k = 0; k < kCloses.size(); ++k) {
      bars.push_back({kDates[k], 0.0f, kCloses[k] + 1.0f, kCloses[k] - 1.0f, kCloses[k]});
    }
    // Record 1 is the header; the bars are records 2 onwards.
    scenario.AddDataSet("swing", 5.0f, bars);
    scenario.WriteDirectory({"swing"});
  }

  RunResult Run(const std::string& keys, int end = kEnd) {
    RunResult result = scenario.Run(OpenChart(1, kStart, end) + keys);
    EXPECT_EQ(result.exitCode, 0) << result.stderrText;
    return result;
  }

  // Yellow pixels along the marker's row, y 150.
  static int MarkersOnRow150(const Screen& s) { return s.Count(0, 150, 639, 150, 14); }

  Scenario scenario;
};

TEST_F(ProfitabilitySystem, PromptsPutTheirPercentInOneColumn) {
  const Screen s = Run("P2{enter}50{enter}0{enter}").final;
  EXPECT_EQ(s.Cells(3, 22, 25), "Enter the % break-out: 2 ");
  EXPECT_EQ(s.Cells(4, 32, 16), "% stop loss: 50 ");
  EXPECT_EQ(s.Cells(5, 32, 20), "% stop slow-down: 0 ");
  EXPECT_EQ(s.Cells(6, 32, 22), "Step through each day?");
}

TEST_F(ProfitabilitySystem, StepThroughShowsEachDay) {
  // One snapshot at each day's pause, records 3 to 12, then the open
  // position's wait.
  std::string keys = Answers("y");
  for (int r = 3; r <= kEnd; ++r) keys += "{snap day" + std::to_string(r) + "} ";
  Run(keys + "{snap open}x");
  auto day = [&](int r) { return scenario.Snap("day" + std::to_string(r)); };

  {
    SCOPED_TRACE("record 3: the long entry, on a day that began flat");
    const Screen s = day(3);
    EXPECT_EQ(s.Cells(7, 32, 45), "Date     Price    Max    Prof     %       Chg");
    EXPECT_EQ(s.Cells(7, 3, 17), "Press any key ...");
    EXPECT_EQ(s.Cells(2, 30, 16), " 960103  103.000");
    EXPECT_EQ(s.Cells(2, 46, 24), std::string(24, ' '));
    EXPECT_EQ(s.Cells(2, 70, 8), "    3.00");
    EXPECT_EQ(s.Cells(3, 40, 23), "B on 960103 at  103.000");
    EXPECT_EQ(s.Cells(4, 40, 36), std::string(36, ' '));
    EXPECT_EQ(s.Cells(5, 40, 36), std::string(36, ' '));
    // Record 3 has no bar: its marker at (0, 150) is set and then erased by
    // record 2's, which has no bar either.
    EXPECT_EQ(MarkersOnRow150(s), 0);
  }
  {
    SCOPED_TRACE("record 4: the figures follow from the day after the entry");
    const Screen s = day(4);
    EXPECT_EQ(s.Cells(2, 30, 16), " 960104  106.000");
    EXPECT_EQ(s.Cells(2, 46, 32), "    3.00    3.00    0.00    2.91");
    EXPECT_EQ(s.At(ChartPoint(4).x, 150), 14);
    EXPECT_EQ(MarkersOnRow150(s), 1);
  }
  {
    SCOPED_TRACE("record 5: the long closes");
    const Screen s = day(5);
    EXPECT_EQ(s.Cells(2, 46, 32), "    3.00    1.00  -66.67   -1.89");
    EXPECT_EQ(s.Cells(3, 40, 23), "B on 960103 at  103.000");
    EXPECT_EQ(s.Cells(4, 40, 23), "S on 960105 at  104.000");
    EXPECT_EQ(s.Cells(5, 40, 28), "For a profit (loss)    1.000");
    EXPECT_EQ(s.Cells(6, 40, 29), "Total profit (loss):    1.000");
    // The marker moved on and erased record 4's pixel, which was the top of
    // its high-low line (its high is the highest high).
    EXPECT_EQ(s.At(ChartPoint(5).x, 150), 14);
    EXPECT_EQ(s.At(ChartPoint(4).x, 150), 0);
    EXPECT_EQ(s.At(ChartPoint(4).x, 151), 3);
    EXPECT_EQ(MarkersOnRow150(s), 1);
  }
  {
    SCOPED_TRACE("record 6: flat again");
    const Screen s = day(6);
    EXPECT_EQ(s.Cells(2, 46, 32), std::string(24, ' ') + "    0.00");
    EXPECT_EQ(s.Cells(4, 40, 23), "S on 960105 at  104.000");
  }
  {
    SCOPED_TRACE("record 7: the short entry blanks the last exit");
    const Screen s = day(7);
    EXPECT_EQ(s.Cells(2, 46, 32), std::string(24, ' ') + "   -3.85");
    EXPECT_EQ(s.Cells(3, 40, 23), "S on 960109 at  100.000");
    EXPECT_EQ(s.Cells(4, 40, 36), std::string(36, ' '));
    EXPECT_EQ(s.Cells(5, 40, 36), std::string(36, ' '));
    EXPECT_EQ(s.Cells(6, 40, 29), "Total profit (loss):    1.000");
  }
  {
    SCOPED_TRACE("record 8: a break-out while short changes nothing");
    const Screen s = day(8);
    EXPECT_EQ(s.Cells(2, 46, 32), "    4.00    4.00    0.00   -4.00");
    EXPECT_EQ(s.Cells(3, 40, 23), "S on 960109 at  100.000");
  }
  {
    SCOPED_TRACE("record 9: the short closes");
    const Screen s = day(9);
    EXPECT_EQ(s.Cells(2, 46, 24), "    4.00    1.00  -75.00");
    EXPECT_EQ(s.Cells(4, 40, 23), "B on 960111 at   99.000");
    EXPECT_EQ(s.Cells(5, 40, 28), "For a profit (loss)    1.000");
    EXPECT_EQ(s.Cells(6, 40, 29), "Total profit (loss):    2.000");
  }
  {
    SCOPED_TRACE("record 12: the last day pauses too");
    const Screen s = day(12);
    EXPECT_EQ(s.Cells(2, 30, 16), " 960116   93.000");
    EXPECT_EQ(s.Cells(2, 46, 24), "    2.00    2.00    0.00");
    EXPECT_EQ(s.Cells(7, 3, 17), "Press any key ...");
    EXPECT_EQ(s.At(ChartPoint(12).x, 150), 14);
    EXPECT_EQ(MarkersOnRow150(s), 1);
  }
  {
    SCOPED_TRACE("the open position adds its message and one more wait");
    const Screen s = scenario.Snap("open");
    EXPECT_EQ(s.Cells(7, 3, 27), "Open profit (loss):    2.00");
  }
}

TEST_F(ProfitabilitySystem, TradeLinesRunFromEntryCloseToExitClose) {
  const Screen s = Run(Answers("n") + "x").final;
  struct Line {
    const char* name;
    int from, to, colour;
  };
  const Line lines[] = {
      {"long, from a record with no bar", 3, 5, 9},
      {"short", 7, 9, 14},
      {"short still open", 11, 12, 14},
  };
  for (const Line& line : lines) {
    SCOPED_TRACE(line.name);
    const Point a = ChartPoint(line.from), b = ChartPoint(line.to);
    EXPECT_EQ(s.At(a.x, a.y), line.colour);
    EXPECT_EQ(s.At(b.x, b.y), line.colour);
    // Three quarters along, below the panel's text rows: on the line.
    const int x = a.x + (b.x - a.x) * 3 / 4, y = a.y + (b.y - a.y) * 3 / 4;
    EXPECT_GE(s.Count(x - 1, y - 1, x + 1, y + 1, line.colour), 1);
  }
  // The long trade starts at the stored 0s of a record without a bar.
  EXPECT_EQ(ChartPoint(3).x, 0);
  EXPECT_EQ(s.At(0, 0), 9);
  // Only the last day's marker stays.
  EXPECT_EQ(MarkersOnRow150(s), 1);
  EXPECT_EQ(s.At(ChartPoint(kEnd).x, 150), 14);
}

TEST_F(ProfitabilitySystem, SummaryWithAnOpenPosition) {
  // Without step-through the only wait is the open position's.
  const Screen s = Run(Answers("n") + "{snap open}x").final;
  EXPECT_EQ(scenario.Snap("open").Cells(7, 3, 27), "Open profit (loss):    2.00");

  const std::string title = " Profitability System: X =  2.00 Y = 50.00 Z =  0.00";
  EXPECT_EQ(s.Cells(2, 3, 76), title + std::string(76 - title.size(), ' '));
  EXPECT_EQ(s.Cells(3, 10, 25), "Number of Trades   Profit");
  EXPECT_EQ(s.Cells(4, 12, 10), "Long:   1 ");
  EXPECT_EQ(s.Cells(4, 27, 8), "   1.000");
  EXPECT_EQ(s.Cells(5, 12, 10), "Short:  1 ");
  EXPECT_EQ(s.Cells(5, 27, 8), "   1.000");
  EXPECT_EQ(s.Cells(7, 3, 9), std::string(9, ' '));
  EXPECT_EQ(s.Cells(7, 12, 10), "Total:  2 ");
  EXPECT_EQ(s.Cells(7, 27, 8), "   2.000");
  EXPECT_EQ(s.Cells(7, 40, 36), "Open profit (loss):     2.00    4.00");
  EXPECT_EQ(s.Cells(7, 76, 3), "   ");
  // Beside the summary: the last entry, and the running total on row 6, which
  // the summary leaves alone; the entry blanked the last exit.
  EXPECT_EQ(s.Cells(3, 40, 23), "S on 960115 at   95.000");
  EXPECT_EQ(s.Cells(4, 40, 36), std::string(36, ' '));
  EXPECT_EQ(s.Cells(6, 40, 29), "Total profit (loss):    2.000");
}

TEST_F(ProfitabilitySystem, SummaryFollowsTheLastDayWithoutAWait) {
  // Records 2 to 10: both trades close and nothing is open at the end, so
  // the run goes straight to the summary and the chart keys wait again.
  const Screen s = Run(Answers("n"), 10).final;
  EXPECT_EQ(s.Cells(4, 12, 10), "Long:   1 ");
  EXPECT_EQ(s.Cells(5, 12, 10), "Short:  1 ");
  EXPECT_EQ(s.Cells(7, 12, 10), "Total:  2 ");
  EXPECT_EQ(s.Cells(7, 27, 8), "   2.000");
  // Nothing open: the rest of row 7 stays blank.
  EXPECT_EQ(s.Cells(7, 35, 44), std::string(44, ' '));
  EXPECT_EQ(s.Cells(4, 40, 23), "B on 960111 at   99.000");
}

TEST_F(ProfitabilitySystem, RunsAgainOverTheOldMessages) {
  // A second P with a break-out of 5 trades nothing; the old lines stay.
  const Screen s = Run(Answers("n") + "xP5{enter}50{enter}0{enter}n").final;
  EXPECT_EQ(s.Cells(2, 3, 52), " Profitability System: X =  5.00 Y = 50.00 Z =  0.00");
  EXPECT_EQ(s.Cells(4, 12, 10), "Long:   0 ");
  EXPECT_EQ(s.Cells(4, 27, 8), "   0.000");
  EXPECT_EQ(s.Cells(7, 12, 10), "Total:  0 ");
  const Point a = ChartPoint(7), b = ChartPoint(9);
  EXPECT_EQ(s.At(a.x, a.y), 14);
  EXPECT_EQ(s.At(b.x, b.y), 14);
}

}  // namespace
}  // namespace zelvora::testing
