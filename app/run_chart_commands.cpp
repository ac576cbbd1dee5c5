// The chart screen's command loop: one key a pass, with the indicator panel's
// viewport in force while it waits. Called by the main menu after the chart
// is drawn; returns when the user leaves with E or Esc.
#include "app/run_chart_commands.h"

#include "chart/draw_price_chart.h"
#include "indicators/indicator_panel.h"
#include "indicators/studies.h"
#include "trading/run_profitability_system.h"

namespace zelvora {
namespace {

constexpr PlacedText kKeyList[] = {
    {4, 5, "re-(D)isplay Chart"}, {5, 5, "   (E)xit"},
    {4, 30, "(O)scillator"},      {5, 30, "(P)rofitability"},
    {4, 55, "(R)ate-of-Change"},  {5, 55, "(U)p & Down Volatility"},
};

void LeaveChart(Program& program) {
  program.console.SetViewport(0, 0, 639, 479);
  program.console.ClearViewport();
  program.state.leaveFlag = kFlagSet;
}

}  // namespace

void RunChartCommands(Program& program) {
  Console& console = program.console;
  for (;;) {
    OpenPanel(console);
    const std::string key = UpperCase(console.WaitKey());
    if (key == "D") {
      console.ReleaseViewport();
      DrawPriceChart(program);
    } else if (key == "R") {
      ClearPanel(console);
      RateOfChange(program);
    } else if (key == "U") {
      ClearPanel(console);
      UpDownVolatility(program);
    } else if (key == "O") {
      ClearPanel(console);
      MovingAverageOscillator(program);
    } else if (key == "P") {
      ClearPanel(console);
      RunProfitabilitySystem(program);
    } else if (key == "M") {
      ClearPanel(console);
      PrintPlacedLines(console, kKeyList);
    } else if (key == std::string(1, kEscKey) || key == "E") {
      LeaveChart(program);
      return;
    }
  }
}

}  // namespace zelvora
