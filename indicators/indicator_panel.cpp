// The indicator panel and the operations that the three studies share. The
// chart command loop opens and clears the panel; the studies (rate of change,
// up and down volatility, the moving-average oscillator) call the rest.
#include "indicators/indicator_panel.h"

#include <cmath>
#include <cstdlib>

#include "platform/numbers.h"

namespace zelvora {

DaySeries::DaySeries(std::int32_t first, std::int32_t last)
    : first_(first), values_(last >= first ? static_cast<std::size_t>(last - first) + 1 : 0, 0.0f) {}

std::size_t DaySeries::Index(std::int32_t day) const {
  if (day < first_ || day > last()) std::abort();  // a study reads only days of its window
  return static_cast<std::size_t>(day - first_);
}

std::int32_t LastDay(const Program& program) { return RoundToInt32(program.state.lastRecord); }

std::int32_t FirstDay(const Program& program) {
  return LastDay(program) - static_cast<std::int32_t>(program.state.windowLength);
}

void OpenPanel(Program& program) {
  program.console.SetViewport(kPanelLeft, kPanelTop, kPanelRight, kPanelBottom, kRed);
}

void ClearPanel(Program& program) { program.console.ClearViewport(); }

std::int16_t AskPeriod(Program& program, int row, int column, std::string_view prompt) {
  std::int16_t answer = 0;
  while (answer < 1) {
    program.console.Locate(row, column);
    answer = program.console.PromptInteger(prompt);
  }
  return answer;
}

void TrackExtremes(PanelScale& scale, float value) {
  if (value > scale.max) scale.max = value;
  if (value < scale.min) scale.min = value;
}

void ShowExtremes(Program& program, const PanelScale& scale) {
  Console& console = program.console;
  console.Locate(2, 66);
  console.Print("Max ");
  console.PrintNumber(RoundHundredths(scale.max));
  console.EndLine();
  console.Locate(7, 4);
  console.Print("Min ");
  console.PrintNumber(RoundHundredths(scale.min));
  console.EndLine();
}

void ComputeFactor(PanelScale& scale) {
  // Equal extremes leave no range to scale: everything goes to the maximum's height.
  if (scale.max == scale.min) {
    scale.factor = 0.0f;
    return;
  }
  scale.factor = -kPanelHeight / (scale.max - scale.min);
}

float PanelY(const PanelScale& scale, float value) {
  return (value - scale.max) * scale.factor + kPanelMaxY;
}

void PlotSeries(Program& program, const DaySeries& series, std::int32_t leftmostDay, int colour,
                std::uint16_t style, const PanelScale& scale) {
  const std::int32_t last = LastDay(program);
  const std::int16_t spacing = program.state.barSpacing;
  std::int16_t x = 630;
  for (std::int32_t i = last; i >= leftmostDay; --i) {
    x = static_cast<std::int16_t>(x - spacing);
    const float y = PanelY(scale, series[i]);
    const float row = FloorOf(y + 0.5f);
    if (i == last) {
      program.console.SetPixel(static_cast<float>(x), row, colour);
    } else {
      program.console.LineTo(static_cast<float>(x), row, colour, style);
    }
  }
}

void DrawZeroLine(Program& program, const PanelScale& scale, int colour, std::uint16_t style) {
  const float y0 = -scale.max * scale.factor + kPanelMaxY;
  program.console.Line(2.0f, y0, 638.0f, y0, colour, style);
}

float RoundHundredths(float value) {
  return SignOf(value) * FloorOf(std::fabs(value) * 100.0f + 0.5f) / 100.0f;
}

void PrintStudyTitle(Program& program, std::string_view name, std::int16_t period) {
  Console& console = program.console;
  console.Locate(2, 4);
  console.Print(name);
  console.PrintNumber(static_cast<float>(period));
  console.PrintLine("periods");
}

}  // namespace zelvora
