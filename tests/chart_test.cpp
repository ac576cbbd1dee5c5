// The chart screen through zelvora-headless: bar positions for the window
// lengths that matter, open and close ticks, the month strip and its letters,
// the frame and the labels, checked against the chart worked out in
// tests/chart_expect.h. Records 2 onwards hold the bars (record 1 is the header).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/font.h"
#include "tests/chart_expect.h"
#include "tests/scenario.h"

namespace zelvora::testing {
namespace {

using namespace chart;

constexpr int kFirstRecord = 2;

// YYMMDD of trading day k: twenty days a month from January 1996.
float DayDate(int k) {
  const int month = k / 20 % 12 + 1, year = 96 + k / 240 % 4;
  return static_cast<float>(year * 10000 + month * 100 + k % 20 + 1);
}

// `count` bars with varied whole and half prices, dated by `date(k)`.
template <typename DateOf>
std::vector<Bar> Bars(int count, DateOf date) {
  std::vector<Bar> bars;
  for (int k = 0; k < count; ++k) {
    const float close = 50.0f + static_cast<float>((k * 7) % 23) - static_cast<float>(k % 5) * 0.5f;
    bars.push_back({date(k), close + (k % 2 ? 0.5f : -1.5f), close + 1.0f + static_cast<float>(k % 3),
                    close - 1.0f - static_cast<float>(k % 4), close});
  }
  return bars;
}
std::vector<Bar> Bars(int count) { return Bars(count, DayDate); }

// Charts all of `bars` (N = count - 1) as data set 1 and types `keys`.
Screen Chart(Scenario& scenario, const std::vector<Bar>& bars, float fields = 5.0f,
             const std::string& name = "bars", const std::string& keys = "") {
  scenario.AddDataSet(name, fields, bars);
  scenario.WriteDirectory({name});
  const int last = kFirstRecord + static_cast<int>(bars.size()) - 1;
  const RunResult result = scenario.Run(OpenChart(1, kFirstRecord, last) + keys);
  EXPECT_EQ(result.exitCode, 0) << result.stderrText;
  return result.final;
}

std::string Plain(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.7G", static_cast<double>(value));
  return (value < 0 ? "" : " ") + std::string(text);
}

// Whether cell (row, column) shows character `code` in its glyph rows
// 0..`rows`-1 (row 1 loses its last pixel row to the panel's red border).
bool Shows(const Screen& s, int row, int column, unsigned char code, int rows = 16) {
  const auto& glyph = FontGlyph(code);
  for (int r = 0; r < rows; ++r)
    for (int b = 0; b < 8; ++b) {
      const int want = glyph[static_cast<std::size_t>(r)] >> (7 - b) & 1 ? kWhite : kBlack;
      if (s.At(8 * (column - 1) + b, 16 * (row - 1) + r) != want) return false;
    }
  return true;
}

// Text `text` from (row, column), judged on the top 15 pixel rows.
bool ShowsOnTopRow(const Screen& s, int column, const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!Shows(s, 1, column + static_cast<int>(i), static_cast<unsigned char>(text[i]), 15)) return false;
  return true;
}

std::string Repeat(int n, const std::string& piece) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

// Frame sides, the Min label and the bottom edge with the menu hint.
void ExpectFrameAndLowerLabels(const Screen& s, const std::string& minText) {
  for (int row = 2; row <= 28; ++row) {
    if (row == 8 || row == 9) continue;  // separator line; month letters may reach column 1
    EXPECT_EQ(s.Cells(row, 1, 1), "║") << "row " << row;
    EXPECT_EQ(s.Cells(row, 80, 1), "║") << "row " << row;
  }
  const std::string label = " Min " + minText + " ";
  EXPECT_EQ(s.Cells(29, 65, static_cast<int>(label.size())), label);
  EXPECT_EQ(s.Cells(29, 80, 1), "║");
  EXPECT_EQ(s.text[29], "╚" + Repeat(66, "═") + " (M)enu " + Repeat(4, "═") + "╝");
  EXPECT_EQ(s.Cells(1, 1, 1), "╔");
}

struct LengthCase {
  int n, spacing, firstX, lastX, bars;
};

class ChartLengths : public ::testing::TestWithParam<LengthCase> {};

TEST_P(ChartLengths, BarsFromTheNewestAtTheRightStoppingBeforeX10) {
  const LengthCase c = GetParam();
  Scenario scenario;
  const std::vector<Bar> bars = Bars(c.n + 1);
  const Screen s = Chart(scenario, bars);
  const Expected e = Work(bars, 5.0f);
  ASSERT_EQ(e.spacing, c.spacing);
  ASSERT_EQ(static_cast<int>(e.barX.size()), c.bars);
  if (c.bars > 0) {
    EXPECT_EQ(e.barX.front(), c.firstX);
    EXPECT_EQ(e.barX.back(), c.lastX);
    EXPECT_GT(s.Count(c.firstX, 150, c.firstX, 390, kCyan), 0);
    EXPECT_GT(s.Count(c.lastX, 150, c.lastX, 390, kCyan), 0);
  }
  // Nothing right of the newest bar's close tick, nothing left of the oldest's open side.
  const int right = c.bars > 0 ? c.firstX + 2 : 10;
  EXPECT_EQ(s.Count(right, 144, 631, 447, kCyan) + s.Count(right, 144, 631, 447, kWhite), 0);
  ExpectGraphics(s, e);
  EXPECT_EQ(s.Cells(9, 2, 78), Row9(e, Plain(e.max)));
  ExpectFrameAndLowerLabels(s, Plain(e.min));
}

INSTANTIATE_TEST_SUITE_P(
    Window, ChartLengths,
    ::testing::Values(LengthCase{1, 640, 0, 0, 0},        // frame, line and labels only
                      LengthCase{2, 320, 310, 310, 1},    // the newest bar alone
                      LengthCase{10, 64, 566, 54, 9},     // the two oldest get none
                      LengthCase{64, 10, 620, 10, 62},    // a bar at x 10 is drawn
                      LengthCase{100, 6, 624, 24, 101},   // all 101
                      LengthCase{256, 2, 628, 116, 257},  // 2.5 rounds to even
                      LengthCase{300, 2, 628, 28, 301}),  // all 301
    [](const auto& info) { return "N" + std::to_string(info.param.n); });

TEST(ChartTicks, OpenTickOnlyWithSevenFields) {
  struct FieldsCase {
    float fields;
    bool open;
  };
  for (const FieldsCase c : {FieldsCase{7, true}, FieldsCase{5, false}, FieldsCase{6, false}, FieldsCase{4, false}}) {
    SCOPED_TRACE("fields " + std::to_string(static_cast<int>(c.fields)));
    Scenario scenario;
    const std::vector<Bar> bars = Bars(11);
    const Screen s = Chart(scenario, bars, c.fields);
    const Expected e = Work(bars, c.fields);
    ExpectGraphics(s, e);
    // N = 10: nine bars 64 apart, ticks never meet; one close tick each, and an open tick with 7 fields.
    EXPECT_EQ(s.Count(8, 144, 631, 447, kWhite), c.open ? 18 : 9);
    const Bar& newest = bars.back();
    EXPECT_EQ(s.At(567, PriceRow(newest.close, e.max, e.min)), kWhite);
    EXPECT_EQ(s.At(565, PriceRow(newest.open, e.max, e.min)), c.open ? kWhite : kBlack);
  }
}

TEST(ChartTicks, HalfRowsGoDownTheScreen) {
  // max 10, min 0: f = -24, so the newest close 0.0625 lies at y 388.5 and is
  // drawn on row 389; the one bar (N = 2) stands at x 310.
  Scenario scenario;
  std::vector<Bar> bars = {{960102, 5, 10, 0, 5}, {960103, 5, 10, 0, 5}, {960104, 5, 10, 0, 0.0625f}};
  const Screen s = Chart(scenario, bars);
  EXPECT_EQ(s.At(311, 389), kWhite);
  EXPECT_EQ(s.Count(311, 144, 311, 447, kWhite), 1);
  EXPECT_EQ(s.Count(310, 150, 310, 390, kCyan), 241);
}

// Month strip cases: dates per bar, newest last.
std::vector<Bar> Dated(const std::vector<float>& dates) {
  return Bars(static_cast<int>(dates.size()), [&](int k) { return dates[static_cast<std::size_t>(k)]; });
}

TEST(ChartMonths, WindowInsideOneMonthHasNoTickAndNoLetter) {
  Scenario scenario;
  const std::vector<Bar> bars = Bars(11, [](int k) { return 960301.0f + static_cast<float>(k); });
  const Screen s = Chart(scenario, bars);
  EXPECT_EQ(s.Count(8, 121, 631, 126, kRed), 0);
  EXPECT_EQ(s.Count(8, 121, 631, 121, kBrown), 9);
  EXPECT_EQ(s.Cells(9, 14, 66), std::string(66, ' '));  // right of the Max label
}

TEST(ChartMonths, FebruaryAfterJanuaryTicksTheSecondBarFromTheRight) {
  Scenario scenario;
  std::vector<float> dates;
  for (int k = 0; k < 10; ++k) dates.push_back(960120.0f + static_cast<float>(k));  // January
  dates.push_back(960201.0f);                                                       // the newest, February
  const std::vector<Bar> bars = Dated(dates);
  const Screen s = Chart(scenario, bars);
  // Bars at 566 (Feb) and 502 (the newest of January): tick and J at column 502 / 8 - 1 = 61.
  EXPECT_EQ(s.Count(502, 121, 502, 126, kRed), 6);
  EXPECT_EQ(s.At(566, 121), kBrown);
  EXPECT_EQ(s.Count(8, 121, 631, 126, kRed), 6);
  EXPECT_EQ(s.Cells(9, 61, 1), "J");
  EXPECT_EQ(s.Cells(9, 14, 66), std::string(47, ' ') + "J" + std::string(18, ' '));
  ExpectGraphics(s, Work(bars, 5));
}

TEST(ChartMonths, SeveralChangesInOneCellKeepTheOldestLetter) {
  // Monthly records, N = 300: every bar 2 pixels apart is a month change.
  Scenario scenario;
  const std::vector<Bar> bars = Bars(301, [](int k) {
    return static_cast<float>((80 + k / 12) * 10000 + (k % 12 + 1) * 100 + 1);
  });
  const Screen s = Chart(scenario, bars);
  const Expected e = Work(bars, 5);
  // Column 77 holds the letters of the bars at 626 and 624 (records 299 and 298 of
  // the window, months 12 and 11): the older one, N, stays.
  EXPECT_EQ(s.Cells(9, 77, 1), "N");
  // Column 76: bars 622 .. 616 (records 297 .. 294); the oldest, 294, is month 7.
  EXPECT_EQ(s.Cells(9, 76, 1), "J");
  EXPECT_EQ(s.Cells(9, 2, 78), Row9(e, Plain(e.max)));
  ExpectGraphics(s, e);
}

TEST(ChartMonths, LetterColumnsAtTheLeftEdge) {
  // N = 64, spacing 10: a change at x 20 puts its letter in column 1 over the frame;
  // one at x 10 gives column 0, which is skipped; its tick is drawn.
  Scenario scenario;
  std::vector<float> dates(65, 960615.0f);  // the newest 63 in June
  dates[4] = 960520.0f;                     // x 20: May, letter at column 1
  dates[3] = 960420.0f;                     // x 10: April, column 0
  dates[2] = 960320.0f;                     // x 0: no bar
  const std::vector<Bar> bars = Dated(dates);
  const Screen s = Chart(scenario, bars);
  EXPECT_EQ(s.Cells(9, 1, 1), "M");
  EXPECT_EQ(s.Count(10, 121, 10, 126, kRed), 6);
  EXPECT_EQ(s.Count(20, 121, 20, 126, kRed), 6);
  EXPECT_EQ(s.Count(8, 121, 631, 126, kRed), 12);
  ExpectGraphics(s, Work(bars, 5));
}

TEST(ChartMonths, MonthOutsideOneToTwelveGetsATickButNoLetter) {
  Scenario scenario;
  std::vector<float> dates(11, 960510.0f);
  dates[6] = 961310.0f;  // month 13, at x 310 (letter column 37)
  dates[3] = 960010.0f;  // month 0, at x 118 (letter column 13)
  dates[2] = 960410.0f;  // April, at x 54 (column 5, under the Max label)
  const std::vector<Bar> bars = Dated(dates);
  const Screen s = Chart(scenario, bars);
  EXPECT_EQ(s.Count(310, 121, 310, 126, kRed), 6);
  EXPECT_EQ(s.Count(118, 121, 118, 126, kRed), 6);
  EXPECT_EQ(s.Count(54, 121, 54, 126, kRed), 6);
  // Back to May at x 246: M at column 29; A at column 5 lies under the Max label.
  EXPECT_EQ(s.Cells(9, 14, 66), std::string(15, ' ') + "M" + std::string(50, ' '));
  ExpectGraphics(s, Work(bars, 5));
}

TEST(ChartLabels, MaxLabelCoversAMonthLetter) {
  Scenario scenario;
  std::vector<float> dates(11, 960710.0f);
  dates[2] = 960610.0f;  // x 54: letter J would stand at column 5
  const std::vector<Bar> bars = Dated(dates);
  const Screen s = Chart(scenario, bars);
  const Expected e = Work(bars, 5);
  EXPECT_EQ(e.letters.count(5), 1u);
  const std::string label = " Max " + Plain(e.max) + " ";
  EXPECT_EQ(s.Cells(9, 3, static_cast<int>(label.size())), label);
  EXPECT_EQ(s.Cells(9, 2, 78), Row9(e, Plain(e.max)));
  EXPECT_EQ(s.Count(54, 121, 54, 126, kRed), 6);
}

TEST(ChartLabels, TitleCutsIntoTheTopEdgeUpperCased) {
  Scenario scenario;
  const Screen s = Chart(scenario, Bars(11), 5.0f, "msft");
  EXPECT_TRUE(Shows(s, 1, 1, 201, 15));
  EXPECT_TRUE(Shows(s, 1, 2, 205, 15));
  EXPECT_TRUE(ShowsOnTopRow(s, 3, " Graph of MSFT "));
  EXPECT_TRUE(Shows(s, 1, 18, 205, 15));
  EXPECT_TRUE(Shows(s, 1, 79, 205, 15));
  EXPECT_EQ(s.Cells(1, 80, 1), "╗");
}

TEST(ChartLabels, LongNamesReachTheCorner) {
  struct NameCase {
    int length;
    std::string corner;  // what column 80 of row 1 shows
  };
  for (const NameCase& c : {NameCase{66, "╗"}, NameCase{67, " "}, NameCase{75, "Q"}}) {
    SCOPED_TRACE(c.length);
    Scenario scenario;
    std::string name(static_cast<std::size_t>(c.length), 'q');
    const Screen s = Chart(scenario, Bars(3), 5.0f, name);
    EXPECT_EQ(s.Cells(1, 80, 1), c.corner);
    EXPECT_TRUE(ShowsOnTopRow(s, 3, (" Graph of " + std::string(static_cast<std::size_t>(c.length), 'Q') + " ")
                                        .substr(0, 78)));
    EXPECT_EQ(s.Cells(2, 1, 1), "║");  // no wrap onto row 2
    EXPECT_EQ(s.Cells(2, 80, 1), "║");
  }
}

TEST(ChartScale, FlatWindowLiesAtTheHeightOfTheMaximum) {
  Scenario scenario;
  std::vector<Bar> bars(11, Bar{960105, 42, 42, 42, 42});
  const Screen s = Chart(scenario, bars, 7.0f);
  for (int x = 566; x >= 54; x -= 64) {
    EXPECT_EQ(s.At(x, 150), kCyan) << x;
    EXPECT_EQ(s.At(x - 1, 150), kWhite) << x;
    EXPECT_EQ(s.At(x + 1, 150), kWhite) << x;
  }
  EXPECT_EQ(s.Count(8, 144, 631, 447, kCyan), 9);
  EXPECT_EQ(s.Cells(9, 3, 9), " Max  42 ");
  EXPECT_EQ(s.Cells(29, 65, 9), " Min  42 ");
  ExpectGraphics(s, Work(bars, 7.0f));
}

TEST(ChartScale, HighestStartsAtZeroAndLowestAtOneMillion) {
  struct ScaleCase {
    std::vector<Bar> bars;
    std::string maxLabel, minLabel;
  };
  const std::vector<ScaleCase> cases = {
      {{{960105, 0, -1, -3, -2}, {960106, 0, -2, -3, -2}, {960107, 0, -1, -2, -1}}, " Max  0 ", " Min -3 "},
      {{{960105, 0, 2000000, 1500000, 1600000}, {960106, 0, 3000000, 1000000, 2000000}}, " Max  3000000 ",
       " Min  1000000 "},
  };
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(c.maxLabel);
    Scenario scenario;
    const Screen s = Chart(scenario, c.bars);
    EXPECT_EQ(s.Cells(9, 3, static_cast<int>(c.maxLabel.size())), c.maxLabel);
    EXPECT_EQ(s.Cells(29, 65, static_cast<int>(c.minLabel.size())), c.minLabel);
    ExpectGraphics(s, Work(c.bars, 5.0f));
  }
}

}  // namespace
}  // namespace zelvora::testing
