// The three studies through zelvora-headless: prompts, labels, titles and a
// sample of plotted pixels at points worked out here, on small hand-made
// windows. Records 2 onwards hold the bars (record 1 is the header).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/scenario.h"

namespace zelvora::testing {
namespace {

constexpr int kStart = 2;
constexpr int kWhite = 15, kLightBlue = 9, kYellow = 14;

const std::string kRocPrompt = "Enter # of days for Rate-Of-Change: ";
const std::string kVolatilityPrompt = "Enter # of days for Up & Down Volatility: ";
const std::string kShortPrompt = "Enter # of days of Short Moving Average: ";
const std::string kLongPrompt = "and # of days of Long MA: ";

// Bars of one month, the high and low given or one above and below the close.
std::vector<Bar> Bars(const std::vector<float>& closes) {
  std::vector<Bar> bars;
  for (std::size_t k = 0; k < closes.size(); ++k)
    bars.push_back({960101.0f + static_cast<float>(k), 0.0f, closes[k] + 1.0f, closes[k] - 1.0f, closes[k]});
  return bars;
}

// The panel height of a value: the maximum at y 40, the minimum at y 105,
// rounded as floor(y + 0.5).
int PanelRow(float v, float max, float min) {
  const float factor = -65.0f / (max - min);
  return static_cast<int>(std::floor((v - max) * factor + 40.0f + 0.5f));
}

// x of the day `back` days before the last (0: the last day).
int DayX(int spacing, int back) { return 630 - (back + 1) * spacing; }

// Charts `bars` whole (N = bars - 1) as data set 1 of a fresh scenario and
// types `keys` on the chart screen.
Screen RunOn(Scenario& scenario, const std::vector<Bar>& bars, const std::string& keys) {
  scenario.AddDataSet("study", 5.0f, bars);
  scenario.WriteDirectory({"study"});
  const int end = kStart + static_cast<int>(bars.size()) - 1;
  RunResult result = scenario.Run(OpenChart(1, kStart, end) + keys);
  EXPECT_EQ(result.exitCode, 0) << result.stderrText;
  return result.final;
}

class Studies : public ::testing::Test {
 protected:
  Screen Run(const std::vector<Bar>& bars, const std::string& keys) { return RunOn(scenario, bars, keys); }
  Scenario scenario;
};

// Closes alternating 10 and 20, ending on 20: with n = 1 every other day is
// +100 and the days between -50.
std::vector<float> Alternating(int count) {
  std::vector<float> closes;
  for (int k = 0; k < count; ++k) closes.push_back((count - 1 - k) % 2 == 0 ? 20.0f : 10.0f);
  return closes;
}

TEST_F(Studies, RateOfChangePlotsFromOneSpacingLeftOf630) {
  const Screen s = Run(Bars(Alternating(11)), "R1{enter}");  // N = 10, spacing 64
  EXPECT_EQ(s.Cells(2, 4, 25), "Rate-of-Change: 1 periods");
  EXPECT_EQ(s.Cells(2, 66, 9), "Max  100 ");
  EXPECT_EQ(s.Cells(7, 4, 8), "Min -50 ");
  EXPECT_EQ(s.At(DayX(64, 0), 40), kLightBlue);  // x 566: +100
  EXPECT_EQ(s.At(DayX(64, 1), 105), kLightBlue);  // x 502: -50
  EXPECT_EQ(s.At(DayX(64, 8), 40), kLightBlue);   // x 54, day first + 2
  EXPECT_GE(s.Count(10, 41, 10, 104, kLightBlue), 1);  // towards day first + 1 at x -10, clipped
  EXPECT_EQ(s.Count(567, 16, 630, 115, kLightBlue), 0);
  // Zero line at -100 * (-65 / 150) + 40 = 83.3, dotted in white.
  EXPECT_GE(s.Count(10, 83, 630, 83, kWhite), 150);
  EXPECT_EQ(s.Count(10, 84, 630, 84, kWhite), 0);
}

TEST_F(Studies, RateOfChangeRunsPastTheLeftEdge) {
  const Screen s = Run(Bars(Alternating(51)), "R1{enter}");  // N = 50, spacing 13
  EXPECT_EQ(s.At(DayX(13, 0), 40), kLightBlue);   // x 617
  EXPECT_EQ(s.At(DayX(13, 46), 40), kLightBlue);  // x 19, the last point inside
  EXPECT_GE(s.Count(10, 41, 10, 104, kLightBlue), 1);  // the line towards x 6 meets the edge
  EXPECT_EQ(s.Count(0, 16, 9, 115, kLightBlue), 0);
}

TEST_F(Studies, RateOfChangeZeroLineInsideOrBelowThePanel) {
  struct Case {
    float lastClose;
    const char* min;
    bool shows;
  };
  // n = 2 over closes 100, 100, 115, last: +15 and then +3 or +1.
  const Case cases[] = {{103.0f, "Min  3 ", false}, {101.0f, "Min  1 ", true}};
  for (const Case& c : cases) {
    Scenario fresh;
    const Screen s = RunOn(fresh, Bars({100.0f, 100.0f, 115.0f, c.lastClose}), "R2{enter}");  // spacing 213
    EXPECT_EQ(s.Cells(2, 66, 8), "Max  15 ");
    EXPECT_EQ(s.At(DayX(213, 0), 105), kLightBlue);
    EXPECT_EQ(s.At(DayX(213, 1), 40), kLightBlue);
    // y 121.25 lies below the panel; y 109.6 inside it, right of the label.
    const int onRow110 = s.Count(100, 110, 630, 110, kWhite);
    if (c.shows) {
      EXPECT_GE(onRow110, 125);  // it also crosses the "Min " label on row 7
    } else {
      EXPECT_EQ(s.Cells(7, 4, 7), c.min);
      EXPECT_EQ(onRow110, 0);
      EXPECT_EQ(s.Count(10, 112, 630, 121, kWhite), 0);
    }
  }
}

TEST_F(Studies, PeriodsBeyondTheWindowShowTheStartValues) {
  struct Case {
    std::string keys;
    int titleColumn;
    std::string title, max, min;
    int zeroColour;  // 0: no zero line
  };
  const Case cases[] = {
      {"R5{enter}", 4, "Rate-of-Change: 5 periods", "Max -1000000 ", "Min  1000000 ", kWhite},
      {"U5{enter}", 4, "Up & Down Volatility: 5 periods", "Max  0 ", "Min  10000 ", 0},
      {"O2{enter}5{enter}", 3, " 2 & 5 Day MA Oscillator", "Max -1000000 ", "Min  1000000 ",
       kLightBlue},
  };
  for (const Case& c : cases) {
    Scenario fresh;
    const Screen s = RunOn(fresh, Bars({10.0f, 11.0f, 12.0f, 13.0f}), c.keys);  // N = 3
    EXPECT_EQ(s.Cells(2, c.titleColumn, static_cast<int>(c.title.size())), c.title);
    EXPECT_EQ(s.Cells(2, 66, static_cast<int>(c.max.size())), c.max) << c.keys;
    EXPECT_EQ(s.Cells(7, 4, static_cast<int>(c.min.size())), c.min) << c.keys;
    if (c.zeroColour != 0) {
      EXPECT_GE(s.Count(10, 72, 630, 72, c.zeroColour), 150) << c.keys;  // y 72.5: row 72
      EXPECT_EQ(s.Count(10, 73, 630, 73, c.zeroColour), 0) << c.keys;
    } else {
      EXPECT_EQ(s.Count(10, 32, 630, 95, kWhite), 0);
    }
  }
}

TEST_F(Studies, UpDownVolatilityTwoSeriesAndLegend) {
  // Closes all 10; highs 10 + a, lows 9.5: with n = 2 the up sums are
  // a(k-1) + a(k), between 3 and 5, and the down sums all 1.
  const float a[] = {0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1};
  std::vector<Bar> bars;
  for (int k = 0; k <= 10; ++k) bars.push_back({960101.0f + k, 0.0f, 10.0f + a[k], 9.5f, 10.0f});
  const Screen s = Run(bars, "U2{enter}");  // N = 10, spacing 64
  EXPECT_EQ(s.Cells(2, 4, 31), "Up & Down Volatility: 2 periods");
  EXPECT_EQ(s.Cells(2, 66, 7), "Max  5 ");
  EXPECT_EQ(s.Cells(7, 4, 7), "Min  1 ");
  EXPECT_EQ(s.At(DayX(64, 0), PanelRow(a[9] + a[10], 5.0f, 1.0f)), kYellow);  // x 566, y 56
  EXPECT_EQ(s.At(DayX(64, 0), 105), kLightBlue);  // the down line starts with a pixel
  EXPECT_EQ(s.At(DayX(64, 2), PanelRow(a[7] + a[8], 5.0f, 1.0f)), kYellow);
  EXPECT_EQ(s.At(DayX(64, 7), 40), kYellow);  // x 118, day first + 3, the leftmost
  EXPECT_EQ(s.Count(10, 16, 117, 115, kYellow), 0);
  EXPECT_EQ(s.Count(10, 16, 117, 115, kLightBlue), 0);
  // Legend: dashed light blue at y 20, solid yellow at y 24, x 480 to 500.
  EXPECT_EQ(s.Count(480, 24, 500, 24, kYellow), 21);
  EXPECT_GE(s.Count(480, 20, 500, 20, kLightBlue), 10);
  EXPECT_EQ(s.Count(10, 32, 630, 95, kWhite), 0);  // no zero line between the labels' rows
}

TEST_F(Studies, PromptsAskAgainAfterZero) {
  struct Case {
    std::string keys;
    int row, column;
    std::string prompt, title;  // the title, from column 3, names the answer after the 0
  };
  const Case cases[] = {
      {"R0{enter}{snap again}2{enter}", 5, 22, kRocPrompt, " Rate-of-Change: 2 periods"},
      {"U0{enter}{snap again}2{enter}", 4, 18, kVolatilityPrompt, " Up & Down Volatility: 2 periods"},
      {"O0{enter}{snap again}1{enter}2{enter}", 4, 18, kShortPrompt, " 1 & 2 Day MA Oscillator"},
      {"O1{enter}0{enter}{snap again}2{enter}", 6, 20, kLongPrompt, " 1 & 2 Day MA Oscillator"},
  };
  for (const Case& c : cases) {
    Scenario fresh;
    const Screen final = RunOn(fresh, Bars({10.0f, 11.0f, 12.0f, 13.0f}), c.keys);
    const Screen again = fresh.Snap("again");
    EXPECT_EQ(again.Cells(c.row, c.column, static_cast<int>(c.prompt.size())), c.prompt) << c.keys;
    EXPECT_EQ(final.Cells(2, 3, static_cast<int>(c.title.size())), c.title) << c.keys;
    EXPECT_EQ(final.Cells(c.row, c.column, 10), std::string(10, ' ')) << c.keys;  // prompt cleared
  }
}

TEST_F(Studies, OscillatorPromptsStayUntilTheChartLinesAreDrawn) {
  const Screen s = Run(Bars({10.0f, 11.0f, 12.0f, 13.0f}), "O1{enter}{snap both}2{enter}");
  const Screen both = scenario.Snap("both");
  EXPECT_EQ(both.Cells(4, 18, static_cast<int>(kShortPrompt.size()) + 1), kShortPrompt + "1");
  EXPECT_EQ(both.Cells(6, 20, static_cast<int>(kLongPrompt.size())), kLongPrompt);
  EXPECT_EQ(s.Cells(2, 3, 24), " 1 & 2 Day MA Oscillator");
  EXPECT_EQ(s.Cells(4, 18, 10), std::string(10, ' '));
}

// N = 50 (spacing 13), closes 100 + k, 6 more on every third day from the
// first; short period 2, long period 4. The averages and differences are
// halves and quarters, so exact.
TEST_F(Studies, OscillatorOverTheChartAndInThePanel) {
  std::vector<float> closes;
  for (int k = 0; k <= 50; ++k) closes.push_back(100.0f + k + (k % 3 == 0 ? 6.0f : 0.0f));
  const Screen s = Run(Bars(closes), "O2{enter}4{enter}");

  auto mean = [&](int k, int n) {
    float sum = 0.0f;
    for (int j = k - n + 1; j <= k; ++j) sum += closes[j];
    return sum / static_cast<float>(n);
  };
  // The chart: highest high 155 (day 48), lowest low 100 (day 1).
  const float f = -240.0f / 55.0f;
  auto chartRow = [&](float price) { return static_cast<int>(std::floor((price - 155.0f) * f + 150.0f + 0.5f)); };
  auto x = [](int k) { return DayX(13, 50 - k); };

  // Short line: 47 segments, the newest from day 50 at x 617, the leftmost
  // from day 4 at x 19 to day 3 at x 6, left of the chart's edge.
  EXPECT_EQ(s.At(x(50), chartRow(mean(50, 2))), kYellow);
  EXPECT_EQ(s.At(x(4), chartRow(mean(4, 2))), kYellow);
  EXPECT_EQ(s.At(6, chartRow(mean(3, 2))), kYellow);
  EXPECT_EQ(s.Count(0, 130, 5, 479, kYellow), 0);
  // Long line, dotted: its first pixel at day 50; it ends at day 4 (x 19).
  EXPECT_EQ(s.At(x(50), chartRow(mean(50, 4))), kLightBlue);
  EXPECT_EQ(s.Count(0, 130, 18, 479, kLightBlue), 0);
  EXPECT_GE(s.Count(19, 130, 630, 479, kLightBlue), 100);

  // The panel: differences -0.5 to 2.5, the zero line at 94.2, title in column 3.
  EXPECT_EQ(s.Cells(2, 3, 24), " 2 & 4 Day MA Oscillator");
  EXPECT_EQ(s.Cells(2, 66, 9), "Max  2.5 ");
  // (the "Min " label is crossed by the plot near y 105)
  auto d = [&](int k) { return mean(k, 2) - mean(k, 4); };
  EXPECT_EQ(s.At(x(50), PanelRow(d(50), 2.5f, -0.5f)), kYellow);
  EXPECT_EQ(s.At(x(49), PanelRow(d(49), 2.5f, -0.5f)), kYellow);
  EXPECT_EQ(s.At(x(5), PanelRow(d(5), 2.5f, -0.5f)), kYellow);
  EXPECT_EQ(s.At(x(4), PanelRow(d(4), 2.5f, -0.5f)), kYellow);  // the leftmost, day first + 4
  EXPECT_EQ(s.Count(10, 16, 18, 115, kYellow), 0);
  EXPECT_GE(s.Count(10, 94, 630, 94, kLightBlue), 120);
}

}  // namespace
}  // namespace zelvora::testing
