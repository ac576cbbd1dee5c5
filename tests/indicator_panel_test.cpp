// The indicator panel's shared operations: rounding of the labels, the running
// extremes, the scale, the period prompt, the plotting of a series from the
// newest day leftwards and the zero line, checked on the drawn pixels.
#include "indicators/indicator_panel.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/study_fixture.h"

namespace zelvora {
namespace {

using testing::StudyBench;

TEST(RoundHundredths, RoundsHalvesAwayFromZero) {
  struct Case {
    float in, out;
  };
  const Case cases[] = {
      {0.125f, 0.13f},  {-0.125f, -0.13f},     {0.124f, 0.12f},
      {0.0f, 0.0f},     {-1000000.0f, -1000000.0f}, {1000000.0f, 1000000.0f},
      {15.0f, 15.0f},   {-3.999f, -4.0f},
      {2.675f, 2.68f},  // just below the half, but |x| * 100 rounds to 267.5 in single precision
  };
  for (const Case& c : cases) EXPECT_EQ(RoundHundredths(c.in), c.out) << c.in;
}

TEST(TrackExtremes, RaisesMaxAndLowersMinSeparately) {
  PanelScale s{-1000000.0f, 1000000.0f};
  TrackExtremes(s, 5.0f);  // the first value sets both
  EXPECT_EQ(s.max, 5.0f);
  EXPECT_EQ(s.min, 5.0f);
  TrackExtremes(s, 7.0f);
  TrackExtremes(s, -2.0f);
  TrackExtremes(s, 3.0f);
  EXPECT_EQ(s.max, 7.0f);
  EXPECT_EQ(s.min, -2.0f);

  PanelScale volatility{0.0f, 10000.0f};  // values above both start values
  TrackExtremes(volatility, 20000.0f);
  EXPECT_EQ(volatility.max, 20000.0f);
  EXPECT_EQ(volatility.min, 10000.0f);
}

TEST(ComputeFactor, PutsMaxAt40AndMinAt105) {
  PanelScale s{100.0f, -50.0f};
  ComputeFactor(s);
  EXPECT_EQ(s.factor, -65.0f / 150.0f);
  EXPECT_EQ(PanelY(s, 100.0f), 40.0f);
  EXPECT_EQ(PanelY(s, -50.0f), 105.0f);

  PanelScale flat{4.0f, 4.0f};  // no range: every value at the maximum's height
  ComputeFactor(flat);
  EXPECT_EQ(flat.factor, 0.0f);
  EXPECT_EQ(PanelY(flat, 4.0f), 40.0f);
}

TEST(AskPeriod, AsksAgainWhileTheAnswerIsBelowOne) {
  StudyBench b;
  b.keys.Type("0\r-4\r7\r");
  EXPECT_EQ(AskPeriod(b.console, 5, 22, "Days: "), 7);
  EXPECT_EQ(b.keys.left(), 0u);
}

TEST(OpenPanel, SetsTheClippedPanelWithARedBorder) {
  StudyBench b;
  OpenPanel(b.console);
  const Rect& clip = b.console.screen().clip();
  EXPECT_EQ(clip.x1, 10);
  EXPECT_EQ(clip.y1, 16);
  EXPECT_EQ(clip.x2, 630);
  EXPECT_EQ(clip.y2, 115);
  EXPECT_EQ(b.At(9, 15), kRed);
  EXPECT_EQ(b.At(631, 116), kRed);
  b.console.Line(0.0f, 50.0f, 639.0f, 50.0f, kWhite);
  ClearPanel(b.console);
  EXPECT_EQ(b.Count(10, 16, 630, 115, kWhite), 0);
  EXPECT_EQ(b.At(9, 50), kRed);  // the border stays
}

// A window of n + 1 days from record 21; the series is set by the test.
struct PlotBench : StudyBench {
  PlotBench(std::int16_t n, std::int16_t spacing) : series(21, 21 + n) {
    LoadCloses(21, std::vector<float>(static_cast<std::size_t>(n) + 1, 1.0f), spacing);
    OpenPanel(console);
    ClearPanel(console);
  }
  std::int32_t last() const { return series.last(); }
  DaySeries series;
};

TEST(PlotSeries, FirstPointOneSpacingLeftOf630) {
  PlotBench b(100, 6);
  b.series[b.last()] = 10.0f;      // max: y 40
  b.series[b.last() - 1] = 0.0f;   // min: y 105
  b.series[b.last() - 2] = 5.0f;   // (5 - 10) * -6.5 + 40 = 72.5, drawn at floor(73)
  PanelScale s{10.0f, 0.0f};
  ComputeFactor(s);
  PlotSeries(b.program, b.series, b.last() - 2, kLightBlue, kSolid, s);
  EXPECT_EQ(b.At(624, 40), kLightBlue);
  EXPECT_EQ(b.At(618, 105), kLightBlue);
  EXPECT_EQ(b.At(612, 73), kLightBlue);
  EXPECT_EQ(b.At(612, 72), kBlack);
  EXPECT_EQ(b.Count(625, 16, 630, 115, kLightBlue), 0);  // nothing right of the newest day
  EXPECT_EQ(b.Count(10, 16, 611, 115, kLightBlue), 0);   // nor left of the leftmost day
}

TEST(PlotSeries, RunsPastTheLeftEdgeClipped) {
  PlotBench b(50, 13);  // day first + 1 lies at x 630 - 50 * 13 = -20
  for (std::int32_t i = b.series.first(); i <= b.last(); ++i) b.series[i] = (i % 2) ? 10.0f : 0.0f;
  PanelScale s{10.0f, 0.0f};
  ComputeFactor(s);
  PlotSeries(b.program, b.series, b.series.first() + 1, kYellow, kSolid, s);
  EXPECT_EQ(b.At(19, b.series[b.last() - 46] == 10.0f ? 40 : 105), kYellow);  // x 630 - 47 * 13
  EXPECT_GE(b.Count(10, 16, 10, 115, kYellow), 1);  // the line towards x 6 reaches the edge
  EXPECT_EQ(b.Count(0, 0, 9, 479, kYellow), 0);
}

TEST(PlotSeries, LeftmostDayAfterTheLastDrawsNothing) {
  PlotBench b(10, 64);
  PanelScale s{1.0f, 0.0f};
  ComputeFactor(s);
  PlotSeries(b.program, b.series, b.last() + 1, kYellow, kSolid, s);
  EXPECT_EQ(b.Count(0, 0, 639, 479, kYellow), 0);
}

TEST(DrawZeroLine, ShowsOnlyWhenItsHeightLiesInThePanel) {
  struct Case {
    float max, min;
    int row;     // floor of the unrounded height, rounded by the line service
    bool shows;
  };
  const Case cases[] = {
      {15.0f, 3.0f, 121, false},               // y 121.25: below the panel
      {15.0f, 1.0f, 110, true},                // y 109.64
      {100.0f, -50.0f, 83, true},              // y 83.33
      {-1000000.0f, 1000000.0f, 72, true},     // no value formed: y 72.5, row 72
  };
  for (const Case& c : cases) {
    PlotBench b(10, 64);
    PanelScale s{c.max, c.min};
    ComputeFactor(s);
    DrawZeroLine(b.console, s, kWhite, kDotted);
    const int onRow = b.Count(10, c.row, 630, c.row, kWhite);
    if (c.shows) {
      EXPECT_GE(onRow, 150) << c.max << " " << c.min;  // one pixel in four over 621
      EXPECT_LE(onRow, 160) << c.max << " " << c.min;
      EXPECT_EQ(b.Count(0, 0, 639, 479, kWhite), onRow);  // nothing off its row, x 2..9 clipped
    } else {
      EXPECT_EQ(b.Count(0, 0, 639, 479, kWhite), 0) << c.max << " " << c.min;
    }
  }
}

}  // namespace
}  // namespace zelvora
