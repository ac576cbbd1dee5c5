// The chart screen: a double-line frame, the separator, one high-low-close bar
// per record from the newest at the right, the month strip and the labels.
// Drawn by the main menu after a load and again by the chart key D.
#include "chart/draw_price_chart.h"

#include "formats/data_set_format.h"
#include "platform/numbers.h"

namespace zelvora {
namespace {

constexpr char kCornerTopLeft = '\xC9', kCornerTopRight = '\xBB';
constexpr char kCornerBottomLeft = '\xC8', kCornerBottomRight = '\xBC';
constexpr char kSide = '\xBA', kEdge = '\xCD';
constexpr const char* kMonthLetters = "JFMAMJJASOND";

void PrintAt(Console& console, int row, int column, std::string_view text) {
  console.Locate(row, column);
  console.Print(text);
}

// The pixel row of a price.
float RowOf(const LoadedWindow& window, float price) { return PixelRow(ChartY(window, price)); }

// The tick and letter of a month change at `barX`; the letter names the month
// of `monthKey` (YYMM) and is left out where no cell or letter fits.
void MarkMonth(Console& console, std::int16_t barX, float monthKey) {
  const float year = FloorOf(monthKey / 100.0f);
  const float month = monthKey - 100.0f * year;
  console.Line(barX, 121, barX, 126, kRed);
  const int column = static_cast<int>(FloorOf(barX / 8.0f)) - 1;
  if (column < 1 || !(month >= 1.0f && month <= 12.0f)) return;
  console.Locate(9, column);
  console.PrintLine(std::string(1, kMonthLetters[RoundToInt16(month) - 1]));
}

void PrintLabels(Console& console, const LoadedWindow& window) {
  PrintAt(console, 1, 3, " Graph of " + UpperCase(window.dataSetName) + " ");
  PrintAt(console, 9, 3, " Max ");
  console.PrintNumber(window.highestHigh);
  PrintAt(console, 29, 65, " Min ");
  console.PrintNumber(window.lowestLow);
  PrintAt(console, 30, 68, " (M)enu ");
}

}  // namespace

float ChartY(const LoadedWindow& window, float price) {
  const float range = window.highestHigh - window.lowestLow;
  const float factor = range == 0.0f ? 0.0f : -240.0f / range;
  return (price - window.highestHigh) * factor + 150.0f;
}

std::int16_t BarSpacing(std::int16_t windowLength) {
  return RoundToInt16(640.0f / static_cast<float>(windowLength));
}

void DrawFrame(Console& console, std::int16_t left, std::int16_t right, std::int16_t top,
               std::int16_t bottom) {
  PrintAt(console, top, left, std::string(1, kCornerTopLeft));
  console.EndLine();
  PrintAt(console, top, right, std::string(1, kCornerTopRight));
  console.EndLine();
  PrintAt(console, bottom, left, std::string(1, kCornerBottomLeft));
  PrintAt(console, bottom, right, std::string(1, kCornerBottomRight));
  for (int r = top + 1; r <= bottom - 1; ++r) {
    PrintAt(console, r, left, std::string(1, kSide));
    PrintAt(console, r, right, std::string(1, kSide));
  }
  const std::string edge = Repeat(right - left - 1, kEdge);
  PrintAt(console, top, left + 1, edge);
  console.EndLine();
  PrintAt(console, bottom, left + 1, edge);  // the bottom row never ends the line
}

void DrawPriceChart(Program& program) {
  Console& console = program.console;
  const LoadedWindow& window = program.window;
  const PriceSeries& series = window.series;
  ChartLayout& chart = program.chart;
  console.ClearScreen();
  DrawFrame(console, 1, 80, 1, 30);
  console.Line(6, 120, 633, 120, kCyan);
  const float last = window.lastRecord;
  float previousKey = FloorOf(series.date[RoundToInt32(last)] / 100.0f);
  chart.barSpacing = BarSpacing(window.windowLength);
  const float first = last - window.windowLength;
  for (float i = last; i >= first; i -= 1.0f) {
    const std::int32_t r = RoundToInt32(i);
    const std::int16_t barX = BarXOf(window.LastDay(), r, chart.barSpacing);
    if (barX < kLeftmostBarX) break;
    const float key = FloorOf(series.date[r] / 100.0f);
    int stripColour = kBrown;
    if (key != previousKey) {
      stripColour = kRed;
      previousKey = key;
      MarkMonth(console, barX, previousKey);
    }
    console.SetPixel(barX, 121, stripColour);
    console.Line(barX, RowOf(window, series.high[r]), barX, RowOf(window, series.low[r]), kCyan);
    if (formats::HoldsOpen(window.fieldsPerRecord)) console.SetPixel(barX - 1, RowOf(window, series.open[r]), kWhite);
    const float closeRow = RowOf(window, series.close[r]);
    console.SetPixel(barX + 1, closeRow, kWhite);
    chart.closeY[r] = closeRow;
    chart.barX[r] = barX;
  }
  PrintLabels(console, window);
}

}  // namespace zelvora
