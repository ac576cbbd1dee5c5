// The indicator panel and the operations that the three studies share. The
// chart command loop opens and clears the panel; the studies (rate of change,
// up and down volatility, the moving-average oscillator) call the rest.
#include "indicators/indicator_panel.h"

#include <cmath>
#include <cstdlib>

#include "platform/numbers.h"

namespace zelvora {

void OpenPanel(Console& console) {
  console.SetViewport(kPanelLeft, kPanelTop, kPanelRight, kPanelBottom, kRed);
}

void ClearPanel(Console& console) { console.ClearViewport(); }

std::int16_t AskPeriod(Console& console, int row, int column, std::string_view prompt) {
  std::int16_t answer = 0;
  while (answer < 1) {
    console.Locate(row, column);
    answer = console.PromptInteger(prompt);
  }
  return answer;
}

void TrackExtremes(PanelScale& scale, float value) {
  if (value > scale.max) scale.max = value;
  if (value < scale.min) scale.min = value;
}

void ShowExtremes(Console& console, const PanelScale& scale) {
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
  const std::int32_t last = program.window.LastDay();
  for (std::int32_t i = last; i >= leftmostDay; --i) {
    const std::int16_t x = BarXOf(last, i, program.chart.barSpacing);
    const float row = PixelRow(PanelY(scale, series[i]));
    if (i == last) {
      program.console.SetPixel(static_cast<float>(x), row, colour);
    } else {
      program.console.LineTo(static_cast<float>(x), row, colour, style);
    }
  }
}

void DrawZeroLine(Console& console, const PanelScale& scale, int colour, std::uint16_t style) {
  const float y0 = -scale.max * scale.factor + kPanelMaxY;
  console.Line(2.0f, y0, 638.0f, y0, colour, style);
}

float RoundHundredths(float value) {
  return SignOf(value) * FloorOf(std::fabs(value) * 100.0f + 0.5f) / 100.0f;
}

void PrintStudyTitle(Console& console, std::string_view name, std::int16_t period) {
  console.Locate(2, 4);
  console.Print(name);
  console.PrintNumber(static_cast<float>(period));
  console.PrintLine("periods");
}

}  // namespace zelvora
