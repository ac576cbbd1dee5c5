// The software surface: 640x480 palette indices with the 80x30 text grid drawn
// into it. Every back end shows this surface; nothing else draws.
#pragma once

#include <array>
#include <cstdint>

namespace zelvora {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr int kTextColumns = 80;
constexpr int kTextRows = 30;
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;

// A rectangle of pixels, both corners included.
struct Rect {
  int x1 = 0, y1 = 0, x2 = kScreenWidth - 1, y2 = kScreenHeight - 1;
};

class Surface {
 public:
  using Pixels = std::array<std::uint8_t, kScreenWidth * kScreenHeight>;

  const Pixels& pixels() const { return pixels_; }
  std::uint8_t At(int x, int y) const { return pixels_[y * kScreenWidth + x]; }

  // Fills the whole surface with colour 0, whatever the viewport.
  void Clear();

  // Clipping rectangle for graphics; text ignores it.
  void SetClip(const Rect& r) { clip_ = r; }
  const Rect& clip() const { return clip_; }
  void FillRect(const Rect& r, int colour);  // unclipped, limited to the screen

  // One pixel, clipped by the viewport.
  void Plot(int x, int y, int colour);
  // A line from (x1,y1) to (x2,y2), both ends included; bit 15 of the style
  // pattern goes to the first pixel, then bit 14 and so on, repeating.
  void Line(int x1, int y1, int x2, int y2, int colour, std::uint16_t style);
  // Draws glyph `code` into text cell (row, column), 1-based, colour 15 on 0.
  // Cells outside the grid are left alone.
  void PutChar(int row, int column, std::uint8_t code);

 private:
  Pixels pixels_{};
  Rect clip_{};
};

}  // namespace zelvora
