// The heat map: cells kept as the sweep goes, then the picture drawn into an
// RGB buffer with the console font and written with libpng.
#include "backtest/heat_map.h"

#include <png.h>

#include <algorithm>
#include <cmath>

#include "backtest/csv_output.h"
#include "backtest/output_file.h"
#include "backtest/ranking.h"
#include "platform/font.h"

namespace zelvora::backtest {
namespace {

const std::vector<float>& Axis(const Grid& grid, int axis) {
  return axis == 0 ? grid.x : axis == 1 ? grid.y : grid.z;
}

std::size_t IndexOn(const Grid& grid, int axis, std::uint64_t i) {
  const std::uint64_t ny = grid.y.size(), nz = grid.z.size();
  if (axis == 0) return static_cast<std::size_t>(i / (ny * nz));
  if (axis == 1) return static_cast<std::size_t>(i / nz % ny);
  return static_cast<std::size_t>(i % nz);
}

const char* AxisTitle(int axis) {
  return axis == 0 ? "X break-out %" : axis == 1 ? "Y stop loss %" : "Z stop slow-down %";
}

const char* AxisLetter(int axis) { return axis == 0 ? "x" : axis == 1 ? "y" : "z"; }

struct Rgb {
  std::uint8_t r, g, b;
};

constexpr Rgb kBackground{0, 0, 0};
constexpr Rgb kText{0xAA, 0xAA, 0xAA};
constexpr Rgb kTitle{0xFF, 0xFF, 0xFF};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kEmpty{0x18, 0x18, 0x18};
constexpr Rgb kNotANumber{0x80, 0x80, 0x80};

Rgb ToRgb(HeatMapColour c) { return {c.r, c.g, c.b}; }

std::uint8_t Mix(std::uint8_t a, std::uint8_t b, double t) {
  return static_cast<std::uint8_t>(std::lround(a + (b - a) * t));
}

// The colour at t in 0..1 along evenly spaced anchors.
template <std::size_t N>
HeatMapColour Along(const HeatMapColour (&anchors)[N], double t) {
  const double at = std::clamp(t, 0.0, 1.0) * (N - 1);
  const std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(at), N - 2);
  const double f = at - static_cast<double>(k);
  const HeatMapColour &a = anchors[k], &b = anchors[k + 1];
  return {Mix(a.r, b.r, f), Mix(a.g, b.g, f), Mix(a.b, b.b, f)};
}

// A diverging orange-grey-purple scale and a dark blue-green-yellow one:
// both keep their order of lightness, and their ends apart, for readers
// without red or green cones.
constexpr HeatMapColour kLosses[] = {{0xF7, 0xF7, 0xF7}, {0xFD, 0xB8, 0x63}, {0xE6, 0x61, 0x01}};
constexpr HeatMapColour kGains[] = {{0xF7, 0xF7, 0xF7}, {0xB2, 0xAB, 0xD2}, {0x5E, 0x3C, 0x99}};
constexpr HeatMapColour kThirds[] = {{0x44, 0x01, 0x54}, {0x3B, 0x52, 0x8B}, {0x21, 0x91, 0x8C},
                                     {0x5E, 0xC9, 0x62}, {0xFD, 0xE7, 0x25}};

// Black text on light cells, white on dark ones.
Rgb TextOn(Rgb c) { return 299 * c.r + 587 * c.g + 114 * c.b > 128000 ? kBlack : kTitle; }

class Canvas {
 public:
  Canvas(int width, int height) : width_(width), height_(height),
        pixels_(static_cast<std::size_t>(width) * height * 3, 0) {}
  int width() const { return width_; }
  int height() const { return height_; }

  void Fill(int x, int y, int w, int h, Rgb c) {
    for (int row = std::max(0, y); row < std::min(height_, y + h); ++row) {
      for (int col = std::max(0, x); col < std::min(width_, x + w); ++col) Set(col, row, c);
    }
  }
  void Frame(int x, int y, int w, int h, int thickness, Rgb c) {
    Fill(x, y, w, thickness, c);
    Fill(x, y + h - thickness, w, thickness, c);
    Fill(x, y, thickness, h, c);
    Fill(x + w - thickness, y, thickness, h, c);
  }
  void Text(int x, int y, const std::string& text, Rgb c) {
    for (unsigned char ch : text) {
      const auto& glyph = FontGlyph(ch);
      for (int row = 0; row < 16; ++row) {
        for (int bit = 0; bit < 8; ++bit) {
          if (glyph[static_cast<std::size_t>(row)] & (0x80 >> bit)) Set(x + bit, y + row, c);
        }
      }
      x += 8;
    }
  }
  const std::uint8_t* Row(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * width_ * 3; }

 private:
  void Set(int x, int y, Rgb c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    std::uint8_t* p = pixels_.data() + (static_cast<std::size_t>(y) * width_ + x) * 3;
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
  }
  int width_, height_;
  std::vector<std::uint8_t> pixels_;
};

int TextWidth(const std::string& text) { return 8 * static_cast<int>(text.size()); }

// A legend value with 4 significant digits.
std::string ShortReal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", value);
  return text;
}

Status SavePng(const Canvas& canvas, OutputFile& file) {
  const std::string& path = file.path();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return Status::Failure(path + ": out of memory");
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return Status::Failure(path + ": the picture could not be written");
  }
  png_init_io(png, file.stream());
  png_set_IHDR(png, info, static_cast<png_uint_32>(canvas.width()),
               static_cast<png_uint_32>(canvas.height()), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < canvas.height(); ++y) {
    png_write_row(png, const_cast<png_bytep>(canvas.Row(y)));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return file.Commit();
}

}  // namespace

HeatMapColour FigureColour(double t) {
  t = std::clamp(t, -1.0, 1.0);
  const double s = std::sqrt(std::fabs(t));  // small figures still show their sign
  return t < 0 ? Along(kLosses, s) : Along(kGains, s);
}

HeatMapColour ThirdColour(std::size_t k, std::size_t n) {
  return Along(kThirds, n < 2 ? 0.0 : static_cast<double>(k) / static_cast<double>(n - 1));
}

HeatMap::HeatMap(const Grid& grid, int axisA, int axisB, RankingRule rule)
    : grid_(grid), axisA_(axisA), axisB_(axisB), rule_(rule), countA_(Axis(grid, axisA).size()),
      countB_(Axis(grid, axisB).size()), cells_(countA_ * countB_), filled_(countA_ * countB_) {}

void HeatMap::Offer(const ComboResult& result) {
  const std::size_t at =
      IndexOn(grid_, axisB_, result.index) * countA_ + IndexOn(grid_, axisA_, result.index);
  if (!rule_.Admits(result)) return;
  if (!filled_[at] || rule_.Before(result, cells_[at])) {
    cells_[at] = result;
    filled_[at] = true;
  }
}

const ComboResult* HeatMap::Cell(std::size_t a, std::size_t b) const {
  const std::size_t at = b * countA_ + a;
  return filled_[at] ? &cells_[at] : nullptr;
}

namespace {

// The best cell and the largest magnitude of a figure, which sets the scale.
struct BestCell {
  const ComboResult* result = nullptr;
  std::size_t a = 0, b = 0;
  double scale = 1.0;
};

BestCell FindBest(const HeatMap& map, std::size_t na, std::size_t nb) {
  BestCell best;
  double scale = 0.0;
  for (std::size_t b = 0; b < nb; ++b) {
    for (std::size_t a = 0; a < na; ++a) {
      const ComboResult* c = map.Cell(a, b);
      if (c == nullptr) continue;
      if (best.result == nullptr || map.rule().Before(*c, *best.result)) best = {c, a, b, 1.0};
      if (std::isfinite(c->Ranking())) scale = std::max(scale, std::fabs(double{c->Ranking()}));
    }
  }
  best.scale = scale == 0.0 ? 1.0 : scale;
  return best;
}

// The values of the third parameter its legend names, beside a scale `h`
// pixels high: about one every 18 pixels, from the first, and the last where
// it clears the one below it. The third axis is not bounded like the map's
// two: counted in 64 bits.
std::vector<std::size_t> ThirdLabels(std::size_t count, int h) {
  const std::int64_t n = static_cast<std::int64_t>(count);
  const std::int64_t every = std::max<std::int64_t>(1, (18 * n + h - 1) / h);
  std::vector<std::size_t> labels;
  for (std::int64_t k = 0; k < n; k += every) labels.push_back(static_cast<std::size_t>(k));
  const std::int64_t last = static_cast<std::int64_t>(labels.back());
  if (last != n - 1 && static_cast<double>(n - 1 - last) * h / static_cast<double>(n) >= 18) {
    labels.push_back(count - 1);
  }
  return labels;
}

// Where everything goes. Cells grow to fill a plot of at least 120 x 160
// pixels (a single value of an axis included) and shrink to a pixel for 720
// values; each legend sits clear of the axis titles and the texts above.
struct Layout {
  int na = 0, nb = 0;
  int cellW = 0, cellH = 0;
  int plotX = 0, plotY = 16 * 6 + 8, plotW = 0, plotH = 0;
  int legendX = 0;
  int thirdX = -1, thirdLegendX = -1;  // the map of the third parameter, when it varies
  int width = 0, height = 0;
};

constexpr int kLegendTextChars = 10;

Layout LayOut(const HeatMap& map, std::size_t na, std::size_t nb, const std::vector<std::string>& texts) {
  Layout l;
  l.na = static_cast<int>(na);
  l.nb = static_cast<int>(nb);
  l.cellW = std::clamp(720 / l.na, 1, 48);
  l.cellW = std::max(l.cellW, std::min(120, (120 + l.na - 1) / l.na));
  l.cellH = std::clamp(432 / l.nb, 1, 32);
  l.cellH = std::max(l.cellH, std::min(160, (160 + l.nb - 1) / l.nb));
  std::size_t labelChars = 1;
  for (float v : Axis(map.grid(), map.axisB())) labelChars = std::max(labelChars, RealText(v).size());
  l.plotX = 16 + 8 * static_cast<int>(labelChars) + 8;
  l.plotW = l.na * l.cellW;
  l.plotH = l.nb * l.cellH;
  l.legendX = std::max(l.plotX + l.plotW + 24, 16 + TextWidth(AxisTitle(map.axisB())) + 24);
  int right = l.legendX + 24 + 8 * kLegendTextChars;
  const int third = 3 - map.axisA() - map.axisB();
  const std::vector<float>& thirds = Axis(map.grid(), third);
  if (thirds.size() > 1) {
    l.thirdX = right + 24;
    l.thirdLegendX = l.thirdX + l.plotW + 24;
    std::size_t widest = 1;
    for (std::size_t k : ThirdLabels(thirds.size(), l.plotH)) {
      widest = std::max(widest, RealText(thirds[k]).size());
    }
    right = l.thirdLegendX + 24 + 8 * static_cast<int>(widest) + 16;
  }
  l.width = std::max(right, 560);
  for (const std::string& text : texts) l.width = std::max(l.width, 16 + TextWidth(text) + 16);
  l.height = l.plotY + l.plotH + 16 * 4;
  return l;
}

// The top left corner of cell (a, b) of the map whose plot starts at `x`.
int CellLeft(const Layout& l, int x, std::size_t a) { return x + static_cast<int>(a) * l.cellW; }
int CellTop(const Layout& l, std::size_t b) { return l.plotY + (l.nb - 1 - static_cast<int>(b)) * l.cellH; }

// Whether cells have room for every one of `texts`: a map shows its values
// in all cells or in none.
bool CellsHold(const Layout& l, const std::vector<std::string>& texts) {
  std::size_t widest = 0;
  for (const std::string& t : texts) widest = std::max(widest, t.size());
  return 8 * static_cast<int>(widest) + 4 <= l.cellW && l.cellH >= 18;
}

// A text centred in a cell.
void CellText(Canvas& canvas, const Layout& l, int left, int top, const std::string& text, Rgb under) {
  canvas.Text(left + (l.cellW - TextWidth(text)) / 2, top + (l.cellH - 16) / 2, text, TextOn(under));
}

// Each cell's figure: its colour, and its value where it fits.
void DrawFigures(Canvas& canvas, const HeatMap& map, const Layout& l, double scale) {
  std::vector<std::string> texts;
  for (std::size_t b = 0; b < static_cast<std::size_t>(l.nb); ++b) {
    for (std::size_t a = 0; a < static_cast<std::size_t>(l.na); ++a) {
      if (const ComboResult* c = map.Cell(a, b)) texts.push_back(ShortReal(c->Ranking()));
    }
  }
  const bool withText = CellsHold(l, texts);
  for (std::size_t b = 0; b < static_cast<std::size_t>(l.nb); ++b) {
    for (std::size_t a = 0; a < static_cast<std::size_t>(l.na); ++a) {
      const ComboResult* c = map.Cell(a, b);
      Rgb colour = kEmpty;
      if (c != nullptr) {
        const float v = c->Ranking();
        colour = std::isnan(v) ? kNotANumber : ToRgb(FigureColour(v / scale));
      }
      const int left = CellLeft(l, l.plotX, a), top = CellTop(l, b);
      canvas.Fill(left, top, l.cellW, l.cellH, colour);
      if (c != nullptr && withText) CellText(canvas, l, left, top, ShortReal(c->Ranking()), colour);
    }
  }
}

// Each cell's winning value of the third parameter: its colour, and the
// value where it fits.
void DrawThirds(Canvas& canvas, const HeatMap& map, const Layout& l) {
  const int third = 3 - map.axisA() - map.axisB();
  const std::vector<float>& values = Axis(map.grid(), third);
  std::vector<std::string> texts;
  for (float v : values) texts.push_back(RealText(v));
  const bool withText = CellsHold(l, texts);
  for (std::size_t b = 0; b < static_cast<std::size_t>(l.nb); ++b) {
    for (std::size_t a = 0; a < static_cast<std::size_t>(l.na); ++a) {
      const ComboResult* c = map.Cell(a, b);
      const int left = CellLeft(l, l.thirdX, a), top = CellTop(l, b);
      if (c == nullptr) {
        canvas.Fill(left, top, l.cellW, l.cellH, kEmpty);
        continue;
      }
      const std::size_t k = IndexOn(map.grid(), third, c->index);
      const Rgb colour = ToRgb(ThirdColour(k, values.size()));
      canvas.Fill(left, top, l.cellW, l.cellH, colour);
      if (withText) CellText(canvas, l, left, top, texts[k], colour);
    }
  }
}

// The best cell framed black inside and white outside: one of the two shows
// on any colour.
void FrameBest(Canvas& canvas, const Layout& l, int plotX, const BestCell& best) {
  const int left = CellLeft(l, plotX, best.a), top = CellTop(l, best.b);
  canvas.Frame(left - 4, top - 4, l.cellW + 8, l.cellH + 8, 2, kTitle);
  canvas.Frame(left - 2, top - 2, l.cellW + 4, l.cellH + 4, 2, kBlack);
}

// Axis A's values under the map at `plotX`, as many as fit without
// overlapping, and its title.
void DrawAcrossLabels(Canvas& canvas, const HeatMap& map, const Layout& l, int plotX) {
  const std::vector<float>& values = Axis(map.grid(), map.axisA());
  std::size_t widest = 1;
  for (float v : values) widest = std::max(widest, RealText(v).size());
  const int every = std::max(1, (8 * static_cast<int>(widest) + 8 + l.cellW - 1) / l.cellW);
  for (int a = 0; a < l.na; a += every) {
    const std::string label = RealText(values[static_cast<std::size_t>(a)]);
    const int centre = plotX + a * l.cellW + l.cellW / 2;
    canvas.Fill(centre, l.plotY + l.plotH, 1, 4, kText);
    canvas.Text(std::max(0, centre - TextWidth(label) / 2), l.plotY + l.plotH + 6, label, kText);
  }
  const char* title = AxisTitle(map.axisA());
  canvas.Text(std::max(0, plotX + l.plotW / 2 - TextWidth(title) / 2), l.plotY + l.plotH + 26, title,
              kTitle);
}

// Axis B's values left of the first map, as many as fit, and its title.
void DrawUpLabels(Canvas& canvas, const HeatMap& map, const Layout& l) {
  const std::vector<float>& values = Axis(map.grid(), map.axisB());
  const int every = std::max(1, (18 + l.cellH - 1) / l.cellH);
  for (int b = 0; b < l.nb; b += every) {
    const std::string label = RealText(values[static_cast<std::size_t>(b)]);
    const int centre = CellTop(l, static_cast<std::size_t>(b)) + l.cellH / 2;
    canvas.Fill(l.plotX - 4, centre, 4, 1, kText);
    canvas.Text(l.plotX - 8 - TextWidth(label), centre - 8, label, kText);
  }
  canvas.Text(16, l.plotY - 30, AxisTitle(map.axisB()), kTitle);
}

// The figure's colours from +scale at the top to -scale at the bottom.
void DrawFigureLegend(Canvas& canvas, const Layout& l, double scale) {
  for (int row = 0; row < l.plotH; ++row) {
    const double t = 1.0 - 2.0 * row / std::max(1, l.plotH - 1);
    canvas.Fill(l.legendX, l.plotY + row, 16, 1, ToRgb(FigureColour(t)));
  }
  for (int k = 0; k <= 4; ++k) {
    const int y = l.plotY + static_cast<int>(std::lround((l.plotH - 1) * k / 4.0));
    canvas.Fill(l.legendX + 16, y, 4, 1, kText);
    canvas.Text(l.legendX + 24, y - 8, ShortReal((1.0 - 0.5 * k) * scale), kText);
  }
  canvas.Text(l.legendX - 8, l.plotY - 30, "total+open", kTitle);
}

// The third parameter's values from the first at the bottom to the last at
// the top: a swatch each where they fit, else a scale with some of them.
void DrawThirdLegend(Canvas& canvas, const HeatMap& map, const Layout& l) {
  const int third = 3 - map.axisA() - map.axisB();
  const std::vector<float>& values = Axis(map.grid(), third);
  const std::int64_t n = static_cast<std::int64_t>(values.size()), h = l.plotH;
  for (std::int64_t row = 0; row < h; ++row) {
    const std::int64_t k = std::min(n - 1, (h - 1 - row) * n / h);
    canvas.Fill(l.thirdLegendX, l.plotY + static_cast<int>(row), 16, 1,
                ToRgb(ThirdColour(static_cast<std::size_t>(k), values.size())));
  }
  for (std::size_t k : ThirdLabels(values.size(), l.plotH)) {
    const int y = l.plotY + l.plotH - 1 -
                  static_cast<int>((static_cast<double>(k) + 0.5) * static_cast<double>(h) /
                                   static_cast<double>(n));
    canvas.Fill(l.thirdLegendX + 16, y, 4, 1, kText);
    canvas.Text(l.thirdLegendX + 24, y - 8, RealText(values[k]), kText);
  }
  canvas.Text(l.thirdLegendX - 8, l.plotY - 30, std::string(AxisLetter(third)), kTitle);
}

}  // namespace

Status HeatMap::WritePng(OutputFile& file, const std::string& title) const {
  const BestCell best = FindBest(*this, countA_, countB_);
  const int third = 3 - axisA_ - axisB_;
  const std::vector<float>& thirds = Axis(grid_, third);
  std::vector<std::string> texts = {title};
  texts.push_back(std::string("total+open (closed profit + open position) over ") + AxisLetter(axisA_) +
                  " and " + AxisLetter(axisB_) + ", best over " + AxisLetter(third));
  if (best.result != nullptr) {
    texts.push_back("best: x " + RealText(best.result->x) + "  y " + RealText(best.result->y) +
                    "  z " + RealText(best.result->z) + "  total+open " +
                    RealText(best.result->Ranking()) + "  trades " +
                    std::to_string(best.result->Trades()));
  } else {
    texts.push_back("no combination ranked");
  }
  texts.push_back(thirds.size() > 1 ? std::string("right: the ") + AxisLetter(third) +
                                          " that gave each cell its figure"
                                    : std::string(AxisLetter(third)) + " " + RealText(thirds.front()) +
                                          " throughout");
  const Layout l = LayOut(*this, countA_, countB_, texts);
  Canvas canvas(l.width, l.height);
  canvas.Fill(0, 0, canvas.width(), canvas.height(), kBackground);
  const Rgb lines[] = {kTitle, kText, kTitle, kText};
  for (std::size_t k = 0; k < texts.size(); ++k) {
    canvas.Text(16, 8 + 16 * static_cast<int>(k), texts[k], lines[k]);
  }
  DrawFigures(canvas, *this, l, best.scale);
  DrawUpLabels(canvas, *this, l);
  DrawAcrossLabels(canvas, *this, l, l.plotX);
  DrawFigureLegend(canvas, l, best.scale);
  if (l.thirdX >= 0) {
    DrawThirds(canvas, *this, l);
    DrawAcrossLabels(canvas, *this, l, l.thirdX);
    DrawThirdLegend(canvas, *this, l);
  }
  if (best.result != nullptr) {
    FrameBest(canvas, l, l.plotX, best);
    if (l.thirdX >= 0) FrameBest(canvas, l, l.thirdX, best);
  }
  return SavePng(canvas, file);
}

}  // namespace zelvora::backtest
