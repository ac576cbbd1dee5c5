// Up and down volatility: the U command of the chart screen. Asks for a number
// of days n and plots in the indicator panel the n-day sums of each day's move
// up from the previous close (to the high, solid yellow) and down from it (to
// the low, dashed light blue), with the "Max " and "Min " labels, two legend
// strokes and the title. No zero line.
#include "indicators/indicator_panel.h"
#include "indicators/studies.h"
#include "indicators/study_values.h"

namespace zelvora {

VolatilitySums FormVolatility(const PriceSeries& series, std::int32_t first, std::int32_t last,
                              std::int16_t n, PanelScale& scale) {
  VolatilitySums v{DaySeries(first, last), DaySeries(first, last), DaySeries(first, last),
                   DaySeries(first, last)};
  for (std::int32_t i = first + 1; i <= last; ++i) {
    v.upMove[i] = series.high[i] - series.close[i - 1];
    if (v.upMove[i] < 0.0f) v.upMove[i] = 0.0f;
    v.downMove[i] = series.close[i - 1] - series.low[i];
    if (v.downMove[i] < 0.0f) v.downMove[i] = 0.0f;
  }

  // The sums over the n days ending with day first + n; a period that reaches
  // past the window forms no sum, so they stop at its last day.
  float up = 0.0f;
  float down = 0.0f;
  for (std::int32_t i = first + 1; i <= first + n && i <= last; ++i) {
    up = up + v.upMove[i];
    down = down + v.downMove[i];
  }

  // Carried from day to day: the newest move in, the move n days back out.
  for (std::int32_t i = first + n + 1; i <= last; ++i) {
    up = v.upMove[i] - v.upMove[i - n] + up;
    down = v.downMove[i] - v.downMove[i - n] + down;
    v.upSum[i] = up;
    v.downSum[i] = down;
    TrackExtremes(scale, v.upSum[i]);
    TrackExtremes(scale, v.downSum[i]);
  }
  return v;
}

void UpDownVolatility(Program& program) {
  const std::int16_t n =
      AskPeriod(program.console, 4, 18, "Enter # of days for Up & Down Volatility: ");
  ClearPanel(program.console);

  const std::int32_t first = program.window.FirstDay();
  const std::int32_t last = program.window.LastDay();
  PanelScale scale{0.0f, 10000.0f};
  const VolatilitySums v = FormVolatility(program.window.series, first, last, n, scale);

  ShowExtremes(program.console, scale);
  ComputeFactor(scale);
  PlotSeries(program, v.upSum, first + n + 1, kYellow, kSolid, scale);
  PlotSeries(program, v.downSum, first + n + 1, kLightBlue, kDashed, scale);

  Console& console = program.console;
  console.Line(480.0f, 20.0f, 500.0f, 20.0f, kLightBlue, kDashed);
  console.Line(480.0f, 24.0f, 500.0f, 24.0f, kYellow, kSolid);

  PrintStudyTitle(program.console, "Up & Down Volatility:", n);
}

}  // namespace zelvora
