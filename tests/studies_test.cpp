// The values of the three studies, against values worked out here by hand,
// and the screens' fixed parts (legend, lines over the chart, the viewport
// they leave), drawn on an in-memory screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "indicators/indicator_panel.h"
#include "indicators/studies.h"
#include "indicators/study_values.h"
#include "tests/study_fixture.h"

namespace zelvora {
namespace {

using testing::StudyBench;
using testing::TestBar;

constexpr std::int32_t kFirst = 40;  // days are record numbers, not offsets

// ---- Rate of change ----

TEST(RateOfChangeValues, PercentChangeOverNDays) {
  struct Case {
    std::vector<float> closes;
    std::int16_t n;
    std::vector<float> expected;  // day by day from first; days before first + n are 0
    float max, min;
  };
  const Case cases[] = {
      // doubling gives 100, halving -50, falling to 0 gives -100, from 0 gives 0
      {{10.0f, 20.0f, 10.0f, 5.0f, 0.0f, 7.0f}, 1, {0.0f, 100.0f, -50.0f, -50.0f, -100.0f, 0.0f},
       100.0f, -100.0f},
      {{4.0f, 6.0f, 8.0f, 3.0f}, 2, {0.0f, 0.0f, 100.0f, -50.0f}, 100.0f, -50.0f},
      // n = N: one value, so max equals min
      {{4.0f, 6.0f, 8.0f, 2.0f}, 3, {0.0f, 0.0f, 0.0f, -50.0f}, -50.0f, -50.0f},
      // n > N: nothing formed, the start values stay
      {{4.0f, 6.0f, 8.0f}, 3, {0.0f, 0.0f, 0.0f}, -1000000.0f, 1000000.0f},
  };
  for (const Case& c : cases) {
    StudyBench b;
    b.LoadCloses(kFirst, c.closes, 64);
    PanelScale s{-1000000.0f, 1000000.0f};
    const std::int32_t last = kFirst + static_cast<std::int32_t>(c.closes.size()) - 1;
    const DaySeries roc = FormRateOfChange(b.program.window.series, kFirst, last, c.n, s);
    for (std::size_t k = 0; k < c.expected.size(); ++k)
      EXPECT_EQ(roc[kFirst + static_cast<std::int32_t>(k)], c.expected[k]) << "n " << c.n << " day " << k;
    EXPECT_EQ(s.max, c.max) << "n " << c.n;
    EXPECT_EQ(s.min, c.min) << "n " << c.n;
  }
}

// ---- Up and down volatility ----

// Previous close 10 each time the day after a close of 10; all values exact in binary.
const std::vector<TestBar> kMoves = {
    {10.0f, 10.0f, 10.0f},
    {12.0f, 9.0f, 10.0f},   // up 2, down 1
    {9.5f, 8.0f, 10.0f},    // high below the previous close: up 0, down 2
    {11.0f, 10.5f, 10.0f},  // low above it: up 1, down 0
    {10.25f, 9.75f, 10.0f}, // up 0.25, down 0.25
    {13.0f, 6.0f, 10.0f},   // up 3, down 4
};
const float kUp[] = {0.0f, 2.0f, 0.0f, 1.0f, 0.25f, 3.0f};
const float kDown[] = {0.0f, 1.0f, 2.0f, 0.0f, 0.25f, 4.0f};

TEST(UpDownVolatilityValues, MovesClippedAtZero) {
  StudyBench b;
  b.Load(kFirst, kMoves, 64);
  PanelScale s{0.0f, 10000.0f};
  const VolatilitySums v = FormVolatility(b.program.window.series, kFirst, kFirst + 5, 1, s);
  for (std::int32_t k = 0; k <= 5; ++k) {
    EXPECT_EQ(v.upMove[kFirst + k], kUp[k]) << k;
    EXPECT_EQ(v.downMove[kFirst + k], kDown[k]) << k;
  }
}

TEST(UpDownVolatilityValues, SumsOverTheLastNDaysFromFirstPlusNPlusOne) {
  for (std::int16_t n : {1, 2, 3, 4}) {
    StudyBench b;
    b.Load(kFirst, kMoves, 64);
    PanelScale s{0.0f, 10000.0f};
    const VolatilitySums v = FormVolatility(b.program.window.series, kFirst, kFirst + 5, n, s);
    float max = 0.0f, min = 10000.0f;
    for (std::int32_t k = 0; k <= 5; ++k) {
      float up = 0.0f, down = 0.0f;
      if (k >= n + 1) {
        for (std::int32_t j = k - n + 1; j <= k; ++j) up += kUp[j], down += kDown[j];
        max = std::max({max, up, down});
        min = std::min({min, up, down});
      }
      EXPECT_EQ(v.upSum[kFirst + k], up) << "n " << n << " day " << k;
      EXPECT_EQ(v.downSum[kFirst + k], down) << "n " << n << " day " << k;
    }
    EXPECT_EQ(s.max, max) << n;
    EXPECT_EQ(s.min, min) << n;
  }
}

TEST(UpDownVolatilityValues, PeriodOfTheWindowOrMoreFormsNoSum) {
  for (std::int16_t n : {5, 6, 300}) {
    StudyBench b;
    b.Load(kFirst, kMoves, 64);
    PanelScale s{0.0f, 10000.0f};
    const VolatilitySums v = FormVolatility(b.program.window.series, kFirst, kFirst + 5, n, s);
    for (std::int32_t k = 0; k <= 5; ++k) EXPECT_EQ(v.upSum[kFirst + k] + v.downSum[kFirst + k], 0.0f);
    EXPECT_EQ(s.max, 0.0f);
    EXPECT_EQ(s.min, 10000.0f);
  }
}

// ---- Moving-average oscillator ----

const std::vector<float> kCloses = {7.0f, 3.0f, 12.0f, 5.0f, 9.0f, 1.0f, 14.0f, 6.0f};

// The mean of the `period` closes ending with day k, added up directly.
float Mean(std::int32_t k, std::int32_t period) {
  float sum = 0.0f;
  for (std::int32_t j = k - period + 1; j <= k; ++j) sum += kCloses[static_cast<std::size_t>(j)];
  return sum / static_cast<float>(period);
}

TEST(OscillatorValues, CarriedAveragesEqualTheMeans) {
  struct Case {
    std::int16_t ns, nl;
  };
  // Periods 1, 2 and 4 keep every mean exact in binary; 4 and 2 puts the short above the long.
  const Case cases[] = {{1, 2}, {2, 4}, {1, 4}, {4, 2}, {2, 2}};
  for (const Case& c : cases) {
    StudyBench b;
    b.LoadCloses(kFirst, kCloses, 64);
    const OscillatorTable t = FormOscillator(b.program.window.series, kFirst, kFirst + 7, c.ns, c.nl);
    for (std::int32_t k = 0; k <= 7; ++k) {
      const float s = k >= c.ns ? Mean(k, c.ns) : 0.0f;
      const float l = k >= c.nl ? Mean(k, c.nl) : 0.0f;
      const float d = k >= c.nl ? s - l : 0.0f;
      EXPECT_EQ(t.shortAverage[kFirst + k], s) << c.ns << "/" << c.nl << " day " << k;
      EXPECT_EQ(t.longAverage[kFirst + k], l) << c.ns << "/" << c.nl << " day " << k;
      EXPECT_EQ(t.difference[kFirst + k], d) << c.ns << "/" << c.nl << " day " << k;
    }
  }
}

TEST(OscillatorValues, ShortPeriodOfOneIsTheClose) {
  StudyBench b;
  b.LoadCloses(kFirst, kCloses, 64);
  const OscillatorTable t = FormOscillator(b.program.window.series, kFirst, kFirst + 7, 1, 3);
  for (std::int32_t k = 1; k <= 7; ++k) EXPECT_EQ(t.shortAverage[kFirst + k], kCloses[k]) << k;
}

TEST(OscillatorValues, PeriodsBeyondTheWindowFormNothing) {
  StudyBench b;
  b.LoadCloses(kFirst, kCloses, 64);
  const OscillatorTable t = FormOscillator(b.program.window.series, kFirst, kFirst + 7, 8, 300);
  for (std::int32_t k = 0; k <= 7; ++k) {
    EXPECT_EQ(t.shortAverage[kFirst + k], 0.0f);
    EXPECT_EQ(t.longAverage[kFirst + k], 0.0f);
    EXPECT_EQ(t.difference[kFirst + k], 0.0f);
  }
}

// ---- The screens ----

bool ClipIsThePanel(const StudyBench& b) {
  const Rect& c = b.console.screen().clip();
  return c.x1 == 10 && c.y1 == 16 && c.x2 == 630 && c.y2 == 115;
}

TEST(StudyScreens, EachReturnsWithThePanelViewportSet) {
  struct Case {
    void (*study)(Program&);
    const char* keys;
  };
  const Case cases[] = {
      {RateOfChange, "2\r"}, {UpDownVolatility, "2\r"}, {MovingAverageOscillator, "2\r4\r"}};
  for (const Case& c : cases) {
    StudyBench b;
    b.LoadCloses(kFirst, kCloses, 91);
    OpenPanel(b.console);
    b.keys.Type(c.keys);
    c.study(b.program);
    EXPECT_TRUE(ClipIsThePanel(b)) << c.keys;
    EXPECT_EQ(b.keys.left(), 0u);
  }
}

TEST(StudyScreens, VolatilityLegendDrawnEvenWithNothingPlotted) {
  StudyBench b;
  b.Load(kFirst, kMoves, 128);
  OpenPanel(b.console);
  b.keys.Type("9\r");  // n > N
  UpDownVolatility(b.program);
  EXPECT_EQ(b.Count(480, 24, 500, 24, kYellow), 21);  // solid
  const int dashed = b.Count(480, 20, 500, 20, kLightBlue);
  EXPECT_GE(dashed, 10);  // 0xCCCC: two on, two off
  EXPECT_LE(dashed, 12);
  EXPECT_EQ(b.Count(10, 16, 630, 115, kYellow), 21);  // no series besides the strokes
  EXPECT_EQ(b.Count(10, 16, 630, 115, kLightBlue), dashed);
}

// With N = 50 (spacing 13) and a short period of 2 the short line over the
// chart has 47 segments; the leftmost starts at x 19 and ends at x 6.
TEST(StudyScreens, OscillatorLinesOverTheChartStopBelowX10) {
  StudyBench b;
  std::vector<TestBar> bars;
  for (int k = 0; k <= 50; ++k) bars.push_back({100.0f + k + 1.0f, 100.0f + k - 1.0f, 100.0f + k});
  b.Load(kFirst, bars, 0);  // the study sets the spacing itself
  OpenPanel(b.console);
  b.keys.Type("2\r60\r");  // the long line is not drawn: nl > N
  MovingAverageOscillator(b.program);
  EXPECT_EQ(b.program.chart.barSpacing, 13);

  // Short average of day i: close - 0.5; highest high 151, lowest low 99.
  const float f = -240.0f / 52.0f;
  auto row = [&](std::int32_t k) { return static_cast<int>(((100.0f + k - 0.5f) - 151.0f) * f + 150.0f + 0.5f); };
  EXPECT_EQ(b.At(617, row(50)), kYellow);  // the newest segment starts at the last bar
  EXPECT_EQ(b.At(19, row(4)), kYellow);    // the 47th segment: day first + 4 at x 19 ...
  EXPECT_EQ(b.At(6, row(3)), kYellow);     // ... to day first + 3 at x 6
  EXPECT_EQ(b.Count(0, 120, 5, 479, kYellow), 0);  // no 48th segment
  EXPECT_EQ(b.Count(0, 120, 639, 479, kLightBlue), 0);
}

}  // namespace
}  // namespace zelvora
