// Moving-average oscillator: the O command of the chart screen. Asks for a
// short and a long number of days, draws both moving averages of the closes
// over the price chart with the chart's own mapping, then plots their
// difference in the indicator panel with the "Max " and "Min " labels, a
// dotted zero line and a title naming both periods.
#include "chart/draw_price_chart.h"
#include "indicators/indicator_panel.h"
#include "indicators/studies.h"
#include "indicators/study_values.h"
#include "platform/numbers.h"

namespace zelvora {
namespace {

// The mean of the closes of the days first..first + period - 1, added in
// increasing order: the average that the carried one starts from.
float SeedAverage(const PriceSeries& series, std::int32_t first, std::int16_t period) {
  float sum = 0.0f;
  for (std::int32_t i = first; i <= first + period - 1; ++i) sum = sum + series.close[i];
  return sum / static_cast<float>(period);
}

// One average line over the price chart, from the last day leftwards to the
// segment that ends at day `leftmostEnd`. It stops once x falls below 10, as
// the bars do; the segment that starts at 10 or more is drawn in full.
void DrawAverageOverChart(Program& program, const DaySeries& average, std::int32_t leftmostEnd,
                          int colour, std::uint16_t style) {
  const LoadedWindow& window = program.window;
  const std::int16_t spacing = program.chart.barSpacing;
  for (std::int32_t i = window.LastDay(); i >= leftmostEnd + 1; --i) {
    const std::int16_t x = BarXOf(window.LastDay(), i, spacing);
    if (x < kLeftmostBarX) break;
    const float y1 = ChartY(window, average[i]);
    const float y2 = ChartY(window, average[i - 1]);
    program.console.Line(static_cast<float>(x), PixelRow(y1), static_cast<float>(x - spacing), PixelRow(y2),
                         colour, style);
  }
}

}  // namespace

OscillatorTable FormOscillator(const PriceSeries& series, std::int32_t first, std::int32_t last,
                               std::int16_t shortPeriod, std::int16_t longPeriod) {
  OscillatorTable t{DaySeries(first, last), DaySeries(first, last), DaySeries(first, last)};
  const float ns = static_cast<float>(shortPeriod);
  const float nl = static_cast<float>(longPeriod);

  // A period longer than the window forms no average and needs no seed.
  if (first + shortPeriod <= last) {
    float average = SeedAverage(series, first, shortPeriod);
    for (std::int32_t i = first + shortPeriod; i <= last; ++i) {
      t.shortAverage[i] = (series.close[i] - series.close[i - shortPeriod]) / ns + average;
      average = t.shortAverage[i];
    }
  }
  if (first + longPeriod <= last) {
    float average = SeedAverage(series, first, longPeriod);
    for (std::int32_t i = first + longPeriod; i <= last; ++i) {
      t.longAverage[i] = (series.close[i] - series.close[i - longPeriod]) / nl + average;
      t.difference[i] = t.shortAverage[i] - t.longAverage[i];
      average = t.longAverage[i];
    }
  }
  return t;
}

void MovingAverageOscillator(Program& program) {
  ClearPanel(program.console);
  const std::int32_t first = program.window.FirstDay();
  const std::int32_t last = program.window.LastDay();

  // Both prompts stay on the screen until the panel is cleared after the chart lines.
  const std::int16_t ns =
      AskPeriod(program.console, 4, 18, "Enter # of days of Short Moving Average: ");
  const std::int16_t nl = AskPeriod(program.console, 6, 20, "and # of days of Long MA: ");
  const OscillatorTable t = FormOscillator(program.window.series, first, last, ns, nl);

  // Over the price chart, unclipped, with the chart's own mapping (a flat
  // window puts every price at y 150, as the chart does).
  program.console.ReleaseViewport();
  program.chart.barSpacing = BarSpacing(program.window.windowLength);
  DrawAverageOverChart(program, t.shortAverage, first + ns, kYellow, kSolid);
  DrawAverageOverChart(program, t.longAverage, first + nl, kLightBlue, kDotted);

  OpenPanel(program.console);
  PanelScale scale{-1000000.0f, 1000000.0f};
  ClearPanel(program.console);
  for (std::int32_t i = first + nl; i <= last; ++i) TrackExtremes(scale, t.difference[i]);
  ShowExtremes(program.console, scale);
  ComputeFactor(scale);
  PlotSeries(program, t.difference, first + nl, kYellow, kSolid, scale);
  DrawZeroLine(program.console, scale, kLightBlue, kDotted);

  program.console.Locate(2, 3);
  program.console.PrintLine(NumberText(static_cast<float>(ns)) + " &" +
                            NumberText(static_cast<float>(nl)) + " Day MA Oscillator");
}

}  // namespace zelvora
