// The software surface: pixels, clipped lines and text cells.
#include "platform/surface.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/font.h"

namespace zelvora {

void Surface::Clear() { pixels_.fill(0); }

void Surface::FillRect(const Rect& r, int colour) {
  const int x1 = std::max(r.x1, 0), x2 = std::min(r.x2, kScreenWidth - 1);
  const int y1 = std::max(r.y1, 0), y2 = std::min(r.y2, kScreenHeight - 1);
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) pixels_[y * kScreenWidth + x] = static_cast<std::uint8_t>(colour);
  }
}

void Surface::Plot(int x, int y, int colour) {
  if (x < clip_.x1 || x > clip_.x2 || y < clip_.y1 || y > clip_.y2) return;
  pixels_[y * kScreenWidth + x] = static_cast<std::uint8_t>(colour & 15);
}

void Surface::Line(int x1, int y1, int x2, int y2, int colour, std::uint16_t style) {
  if (style == 0xFFFF && x1 == x2) {  // a solid vertical line: the bars of the chart
    if (x1 < clip_.x1 || x1 > clip_.x2) return;
    const int top = std::max(std::min(y1, y2), clip_.y1), bottom = std::min(std::max(y1, y2), clip_.y2);
    for (int y = top; y <= bottom; ++y) pixels_[y * kScreenWidth + x1] = static_cast<std::uint8_t>(colour & 15);
    return;
  }
  // Bresenham from the first point to the second; the pattern advances on
  // every pixel, drawn or clipped, so clipping never shifts the dots.
  const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
  const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  int x = x1, y = y1;
  for (unsigned step = 0;; ++step) {
    if (style & (0x8000u >> (step % 16))) Plot(x, y, colour);
    if (x == x2 && y == y2) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

namespace {

// Each of the 256 possible glyph rows as its eight pixels, colour 15 on 0.
using PixelRow = std::array<std::uint8_t, kCellWidth>;
const std::array<PixelRow, 256>& PixelRows() {
  static const auto rows = [] {
    std::array<PixelRow, 256> table{};
    for (int bits = 0; bits < 256; ++bits) {
      for (int c = 0; c < kCellWidth; ++c) table[bits][c] = (bits & (0x80 >> c)) ? 15 : 0;
    }
    return table;
  }();
  return rows;
}

}  // namespace

void Surface::PutChar(int row, int column, std::uint8_t code) {
  if (row < 1 || row > kTextRows || column < 1 || column > kTextColumns) return;
  const auto& glyph = FontGlyph(code);
  const auto& rows = PixelRows();
  const int left = (column - 1) * kCellWidth, top = (row - 1) * kCellHeight;
  for (int r = 0; r < kCellHeight; ++r) {
    std::memcpy(&pixels_[(top + r) * kScreenWidth + left], rows[glyph[r]].data(), kCellWidth);
  }
}

}  // namespace zelvora
