// The indicator panel: the strip (10,16)-(630,115) framed in red in which the
// studies plot, and the operations that they share: the period prompt, the
// running maximum and minimum, the "Max " and "Min " labels, the panel's
// scale, the plotting of a series from the newest day leftwards and the
// dotted zero line.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "model/program.h"

namespace zelvora {

// Panel interior in absolute pixels, and where the scale puts max and min.
constexpr int kPanelLeft = 10;
constexpr int kPanelTop = 16;
constexpr int kPanelRight = 630;
constexpr int kPanelBottom = 115;
constexpr float kPanelMaxY = 40.0f;
constexpr float kPanelHeight = 65.0f;  // from the maximum's row down to the minimum's (105)

// What a study keeps while it runs: the running extremes of the plotted values
// and, once they are all tracked, the panel's scale factor.
struct PanelScale {
  float max = 0.0f;
  float min = 0.0f;
  float factor = 0.0f;
};

// Puts the panel viewport in force with its border in colour 4; no fill.
void OpenPanel(Console& console);
// Clears the panel's interior; prompts and labels in it go too.
void ClearPanel(Console& console);

// Asks at (row, column) with `prompt` until the answer is at least 1.
std::int16_t AskPeriod(Console& console, int row, int column, std::string_view prompt);

// Raises max to `value` when it is greater; then, as a separate test, lowers
// min to it when it is smaller.
void TrackExtremes(PanelScale& scale, float value);
// "Max " at row 2, column 66 and "Min " at row 7, column 4, each followed by
// the extreme rounded to hundredths.
void ShowExtremes(Console& console, const PanelScale& scale);
// factor = -65 / (max - min); 0 when max equals min, so that every value
// lies at the maximum's height, y 40.
void ComputeFactor(PanelScale& scale);
// The height of `value` in the panel: (value - max) * factor + 40.
float PanelY(const PanelScale& scale, float value);
// Draws `series` from the last day leftwards to `leftmostDay`, x stepping by
// the bar spacing from 630: the first point is set as a pixel, the others are
// joined to it by lines from the pen. The viewport clips what falls outside.
void PlotSeries(Program& program, const DaySeries& series, std::int32_t leftmostDay, int colour,
                std::uint16_t style, const PanelScale& scale);
// The line at the height of the value 0, unrounded, from x 2 to x 638.
void DrawZeroLine(Console& console, const PanelScale& scale, int colour, std::uint16_t style);

// sign(x) * floor(|x| * 100 + 0.5) / 100: halves away from zero.
float RoundHundredths(float value);

// The title on row 2 from column 4: the name, the period and "periods".
void PrintStudyTitle(Console& console, std::string_view name, std::int16_t period);

}  // namespace zelvora
