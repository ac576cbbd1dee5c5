// The software surface: pixels, clipped lines and text cells.
#include "platform/surface.h"

#include <algorithm>
#include <cstdlib>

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

void Surface::PutChar(int row, int column, std::uint8_t code) {
  if (row < 1 || row > kTextRows || column < 1 || column > kTextColumns) return;
  const auto& glyph = FontGlyph(code);
  const int left = (column - 1) * kCellWidth, top = (row - 1) * kCellHeight;
  for (int r = 0; r < kCellHeight; ++r) {
    std::uint8_t* line = &pixels_[(top + r) * kScreenWidth + left];
    for (int c = 0; c < kCellWidth; ++c) line[c] = (glyph[r] & (0x80 >> c)) ? 15 : 0;
  }
}

}  // namespace zelvora
