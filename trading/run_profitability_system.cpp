// The Profitability System (chart key P): asks for the break-out, stop-loss and
// stop slow-down percentages, replays the window through the break-out engine
// one day at a time with a marker moving along the top of the price area,
// reports each entry and exit in the indicator panel, draws each trade over the
// chart and ends with the trade summary. Called by the chart command loop with
// the panel viewport set and cleared; returns with it set again.
#include "trading/run_profitability_system.h"

#include "indicators/indicator_panel.h"
#include "trading/breakout_rules.h"

namespace zelvora {
namespace {

constexpr float kMarkerY = 150.0f;  // top of the price area

// Trade lines: light blue for a long trade, yellow for a short one.
int TradeColour(std::int16_t position) { return position == 1 ? kLightBlue : kYellow; }

void DrawTrade(Program& program, std::int32_t from, std::int32_t to, std::int16_t position) {
  const ChartLayout& chart = program.chart;
  program.console.Line(chart.barX[from], chart.closeY[from], chart.barX[to], chart.closeY[to],
                       TradeColour(position));
}

BreakoutParams AskParams(Console& console) {
  BreakoutParams params;
  console.Locate(3, 22);
  params.X = console.PromptReal("Enter the % break-out: ");
  console.Locate(4, 32);
  params.Y = console.PromptReal("% stop loss: ");
  console.Locate(5, 32);
  params.Z = console.PromptReal("% stop slow-down: ");
  console.Locate(6, 32);
  console.PrintLine("Step through each day?");
  params.stepThrough = UpperCase(console.WaitKey()) == "Y";
  return params;
}

// One day: its date and close, the marker, the engine's step, the figures and
// the entry or exit it made.
void ShowDay(Program& program, BreakoutRules& rules, std::int32_t d) {
  Console& console = program.console;
  const PriceSeries& s = program.window.series;

  console.Locate(2, 30);
  console.PrintNumber(s.date[d]);
  console.PrintUsing("####.###", s.close[d]);
  console.EndLine();

  // Set before the previous day's pixel is erased: two days on one bar x
  // leave no marker.
  console.SetPixel(program.chart.barX[d], kMarkerY, kYellow);
  console.ErasePixel(program.chart.barX[d - 1], kMarkerY);

  const DayOutcome day = rules.StepDay(d);
  const TradeState& state = rules.state();

  console.Locate(2, 46);
  if (day.wasOpen) {
    console.PrintUsing("#####.##", state.maxProfit);
    console.PrintUsing("#####.##", state.profit);
    console.PrintUsing("#####.##", state.retrace);
  } else {
    console.Print(Spaces(24));
  }
  console.EndLine();
  console.Locate(2, 70);
  console.PrintUsing("#####.##", state.change);
  console.EndLine();

  if (day.opened != 0) {
    console.Locate(3, 40);
    console.Print(day.opened == 1 ? "B on" : "S on");
    console.PrintNumber(s.date[d]);
    console.Print("at ");
    console.PrintUsing("####.###", s.close[d]);
    console.EndLine();
    console.Locate(4, 40);
    console.Print(Spaces(36));
    console.Locate(5, 40);
    console.Print(Spaces(36));
  }

  if (day.closed != 0) {
    DrawTrade(program, state.entryDay, d, day.closed);
    console.Locate(4, 40);
    console.Print(day.closed == 1 ? "S on" : "B on");
    console.PrintNumber(s.date[d]);
    console.Print("at ");
    console.PrintUsing("####.###", s.close[d]);
    console.Locate(5, 40);
    console.Print("For a profit (loss) ");
    console.PrintUsing("####.###", day.tradeProfit);
    console.Locate(6, 40);
    console.Print("Total profit (loss): ");
    console.PrintUsing("####.###", rules.tally().totalProfit);
  }

  if (rules.params().stepThrough) {
    console.Locate(7, 3);
    console.PrintLine("Press any key ...");
    console.WaitKey();
  }
}

// One row of the summary: the label and count from column 12, the profit at 27.
void ShowTradeRow(Console& console, int row, const char* label, float count, float profit) {
  console.Locate(row, 12);
  console.Print(label);
  console.PrintNumber(count);
  console.EndLine();
  console.Locate(row, 27);
  console.PrintUsing("####.###", profit);
  console.EndLine();
}

// Rows 2 and 7 are cleared first; rows 3 to 6 keep the last messages from
// column 40.
void ShowSummary(Console& console, const BreakoutRules& rules, const OpenPosition& open) {
  const BreakoutParams& p = rules.params();
  const TradeTally& t = rules.tally();
  const float closedProfit = t.longProfit + t.shortProfit;

  console.Locate(2, 3);
  console.Print(Spaces(76));
  console.Locate(2, 3);
  console.Print(" Profitability System: X =");
  console.PrintUsing("###.##", p.X);
  console.Print(" Y =");
  console.PrintUsing("###.##", p.Y);
  console.Print(" Z =");
  console.PrintUsing("###.##", p.Z);

  console.Locate(3, 10);
  console.PrintLine("Number of Trades   Profit");
  ShowTradeRow(console, 4, "Long:  ", t.longCount, t.longProfit);
  ShowTradeRow(console, 5, "Short: ", t.shortCount, t.shortProfit);
  console.Locate(7, 3);
  console.Print(Spaces(76));
  ShowTradeRow(console, 7, "Total: ", static_cast<float>(t.longCount + t.shortCount),
               closedProfit);
  if (open.position != 0) {
    console.Locate(7, 40);
    console.Print("Open profit (loss): ");
    console.PrintUsing("#####.##", open.openProfit);
    console.PrintUsing("#####.##", closedProfit + open.openProfit);
    console.EndLine();
  }
}

}  // namespace

void RunProfitabilitySystem(Program& program) {
  Console& console = program.console;
  const std::int32_t first = program.window.FirstDay();
  const std::int32_t last = program.window.LastDay();

  const BreakoutParams params = AskParams(console);
  BreakoutRules rules(program.window.series.close.values(), program.window.series.first());
  rules.StartRun(params);

  // The prompts go with the panel; then the run draws over the price chart.
  console.ClearViewport();
  console.ReleaseViewport();
  console.Locate(7, 32);
  console.PrintLine("Date     Price    Max    Prof     %       Chg");

  for (std::int32_t d = first + 1; d <= last; ++d) ShowDay(program, rules, d);

  const OpenPosition open = rules.FinishRun();
  if (open.position != 0) {
    DrawTrade(program, rules.state().entryDay, last, open.position);
    console.Locate(7, 3);
    console.Print("Open profit (loss): ");
    console.PrintUsing("####.##", open.openProfit);
    console.EndLine();
    console.WaitKey();
  }

  ShowSummary(console, rules, open);
  OpenPanel(console);
}

}  // namespace zelvora
