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
constexpr Rgb kBest{0xFF, 0xFF, 0x55};
constexpr Rgb kEmpty{0x18, 0x18, 0x18};
constexpr Rgb kNotANumber{0x55, 0x55, 0xFF};
constexpr Rgb kMiddle{0x30, 0x30, 0x30};
constexpr Rgb kLoss{0xFF, 0x40, 0x40};
constexpr Rgb kGain{0x40, 0xFF, 0x60};

std::uint8_t Mix(std::uint8_t a, std::uint8_t b, double t) {
  return static_cast<std::uint8_t>(std::lround(a + (b - a) * t));
}

// -1 full loss colour, 0 grey, 1 full gain colour.
Rgb Shade(double t) {
  t = std::clamp(t, -1.0, 1.0);
  const Rgb end = t < 0 ? kLoss : kGain;
  const double s = std::sqrt(std::fabs(t));  // small figures still show their sign
  return {Mix(kMiddle.r, end.r, s), Mix(kMiddle.g, end.g, s), Mix(kMiddle.b, end.b, s)};
}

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

bool SavePng(const Canvas& canvas, OutputFile& file, std::string& error) {
  const std::string& path = file.path();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    error = path + ": out of memory";
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    error = path + ": the picture could not be written";
    return false;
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
  return file.Commit(error);
}

}  // namespace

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

bool HeatMap::WritePng(OutputFile& file, const std::string& title, std::string& error) const {
  const std::vector<float>& valuesA = Axis(grid_, axisA_);
  const std::vector<float>& valuesB = Axis(grid_, axisB_);
  const int na = static_cast<int>(countA_), nb = static_cast<int>(countB_);
  const int cellW = std::clamp(720 / na, 1, 48);
  const int cellH = std::clamp(432 / nb, 1, 32);

  // The best cell and the scale of the colours.
  const ComboResult* best = nullptr;
  std::size_t bestA = 0, bestB = 0;
  double scale = 0.0;
  for (std::size_t b = 0; b < countB_; ++b) {
    for (std::size_t a = 0; a < countA_; ++a) {
      const ComboResult* c = Cell(a, b);
      if (c == nullptr) continue;
      if (best == nullptr || rule_.Before(*c, *best)) {
        best = c;
        bestA = a;
        bestB = b;
      }
      if (std::isfinite(c->Ranking())) scale = std::max(scale, std::fabs(double{c->Ranking()}));
    }
  }
  if (scale == 0.0) scale = 1.0;

  std::size_t labelChars = 1;
  for (float v : valuesB) labelChars = std::max(labelChars, RealText(v).size());
  const int plotX = 16 + 8 * static_cast<int>(labelChars) + 8;
  const int plotY = 16 * 5 + 8;
  const int plotW = na * cellW, plotH = nb * cellH;
  const int legendX = plotX + plotW + 24;
  const int legendH = std::max(plotH, 160);
  const int width = std::max(legendX + 24 + 8 * 12, plotX + TextWidth(title) + 16);
  const int height = plotY + legendH + 16 * 4;
  Canvas canvas(std::max(width, 560), height);
  canvas.Fill(0, 0, canvas.width(), canvas.height(), kBackground);

  const int third = 3 - axisA_ - axisB_;
  canvas.Text(16, 8, title, kTitle);
  canvas.Text(16, 8 + 16, std::string("total+open (closed profit + open position) over ") +
                              AxisLetter(axisA_) + " and " + AxisLetter(axisB_) + ", best over " +
                              AxisLetter(third), kText);
  if (best != nullptr) {
    canvas.Text(16, 8 + 32, "best: x " + RealText(best->x) + "  y " + RealText(best->y) + "  z " +
                                RealText(best->z) + "  total+open " + RealText(best->Ranking()) +
                                "  trades " + std::to_string(best->Trades()), kBest);
  }

  // Cells: axis A across, axis B upwards.
  for (int b = 0; b < nb; ++b) {
    for (int a = 0; a < na; ++a) {
      const ComboResult* c = Cell(static_cast<std::size_t>(a), static_cast<std::size_t>(b));
      Rgb colour = kEmpty;
      if (c != nullptr) {
        const float v = c->Ranking();
        colour = std::isnan(v) ? kNotANumber : Shade(v / scale);
      }
      canvas.Fill(plotX + a * cellW, plotY + (nb - 1 - b) * cellH, cellW, cellH, colour);
    }
  }
  if (best != nullptr) {
    const int thickness = cellW >= 8 && cellH >= 8 ? 3 : 2;
    canvas.Frame(plotX + static_cast<int>(bestA) * cellW - thickness,
                 plotY + (nb - 1 - static_cast<int>(bestB)) * cellH - thickness,
                 cellW + 2 * thickness, cellH + 2 * thickness, thickness, kBest);
  }

  // Axis labels: as many values as fit without overlapping.
  std::size_t widest = 1;
  for (float v : valuesA) widest = std::max(widest, RealText(v).size());
  const int everyA = std::max(1, (8 * static_cast<int>(widest) + 8 + cellW - 1) / cellW);
  for (int a = 0; a < na; a += everyA) {
    const std::string label = RealText(valuesA[static_cast<std::size_t>(a)]);
    const int centre = plotX + a * cellW + cellW / 2;
    canvas.Fill(centre, plotY + plotH, 1, 4, kText);
    canvas.Text(centre - TextWidth(label) / 2, plotY + plotH + 6, label, kText);
  }
  canvas.Text(plotX + plotW / 2 - TextWidth(AxisTitle(axisA_)) / 2, plotY + plotH + 26,
              AxisTitle(axisA_), kTitle);
  const int everyB = std::max(1, (18 + cellH - 1) / cellH);
  for (int b = 0; b < nb; b += everyB) {
    const std::string label = RealText(valuesB[static_cast<std::size_t>(b)]);
    const int centre = plotY + (nb - 1 - b) * cellH + cellH / 2;
    canvas.Fill(plotX - 4, centre, 4, 1, kText);
    canvas.Text(plotX - 8 - TextWidth(label), centre - 8, label, kText);
  }
  canvas.Text(16, plotY - 20, AxisTitle(axisB_), kTitle);

  // Legend: the colour of each figure from +scale at the top to -scale.
  for (int row = 0; row < legendH; ++row) {
    const double t = 1.0 - 2.0 * row / std::max(1, legendH - 1);
    canvas.Fill(legendX, plotY + row, 16, 1, Shade(t));
  }
  for (int k = 0; k <= 4; ++k) {
    const double t = 1.0 - 0.5 * k;
    const int y = plotY + static_cast<int>(std::lround((legendH - 1) * k / 4.0));
    canvas.Fill(legendX + 16, y, 4, 1, kText);
    canvas.Text(legendX + 24, y - 8, ShortReal(t * scale), kText);
  }
  canvas.Text(legendX - 8, plotY - 20, "profit", kTitle);
  return SavePng(canvas, file, error);
}

}  // namespace zelvora::backtest
