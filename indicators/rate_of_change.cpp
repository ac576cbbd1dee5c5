// Rate of change: the R command of the chart screen. Asks for a number of days
// n and plots in the indicator panel, for each day from first + n to last, the
// percentage by which the close has changed since the close n days earlier,
// with the "Max " and "Min " labels, a dotted zero line and the title.
#include "indicators/indicator_panel.h"
#include "indicators/studies.h"
#include "indicators/study_values.h"

namespace zelvora {

DaySeries FormRateOfChange(const PriceSeries& series, std::int32_t first, std::int32_t last,
                           std::int16_t n, PanelScale& scale) {
  DaySeries change(first, last);
  for (std::int32_t i = first + n; i <= last; ++i) {
    const float earlier = series.close[i - n];
    // An earlier close of 0 leaves no base for a percentage: the day counts as no change.
    if (earlier != 0.0f) change[i] = (series.close[i] - earlier) / earlier * 100.0f;
    TrackExtremes(scale, change[i]);
  }
  return change;
}

void RateOfChange(Program& program) {
  const std::int32_t first = program.window.FirstDay();
  const std::int32_t last = program.window.LastDay();
  PanelScale scale{-1000000.0f, 1000000.0f};

  const std::int16_t n = AskPeriod(program.console, 5, 22, "Enter # of days for Rate-Of-Change: ");
  ClearPanel(program.console);

  const DaySeries change = FormRateOfChange(program.window.series, first, last, n, scale);
  ShowExtremes(program.console, scale);
  ComputeFactor(scale);
  PlotSeries(program, change, first + n, kLightBlue, kSolid, scale);
  DrawZeroLine(program.console, scale, kWhite, kDotted);

  PrintStudyTitle(program.console, "Rate-of-Change:", n);
}

}  // namespace zelvora
