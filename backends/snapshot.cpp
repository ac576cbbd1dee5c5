// The text dump and the snapshot files.
#include "backends/snapshot.h"

#include <array>
#include <cstring>
#include <unordered_map>

#include "platform/cp437.h"
#include "platform/file_io.h"
#include "platform/font.h"

namespace zelvora {
namespace {

using Cell = std::array<std::uint8_t, 16>;

struct CellHash {
  std::size_t operator()(const Cell& c) const {
    std::size_t h = 1469598103934665603ull;
    for (std::uint8_t b : c) h = (h ^ b) * 1099511628211ull;
    return h;
  }
};

// Among characters that share a glyph the dump shows printable ASCII first,
// then the frame characters, then the lowest code.
int Preference(int code) {
  if (code >= 32 && code <= 126) return 0;
  for (int frame : {186, 187, 188, 200, 201, 205}) {
    if (code == frame) return 1;
  }
  return 2;
}

// Glyph bits to the character shown for them.
const std::unordered_map<Cell, std::uint8_t, CellHash>& GlyphIndex() {
  static const auto index = [] {
    std::unordered_map<Cell, std::uint8_t, CellHash> map;
    for (int code = 0; code < 256; ++code) {
      const Cell& glyph = FontGlyph(static_cast<std::uint8_t>(code));
      auto [it, added] = map.emplace(glyph, static_cast<std::uint8_t>(code));
      if (!added && Preference(code) < Preference(it->second)) it->second = static_cast<std::uint8_t>(code);
    }
    return map;
  }();
  return index;
}

// The character of one cell, or U+00A4 when its pixels match no glyph.
char32_t ReadCell(const Surface& surface, int row, int column) {
  Cell bits{};
  bool blank = true;
  const int left = column * kCellWidth, top = row * kCellHeight;
  for (int r = 0; r < kCellHeight; ++r) {
    const std::uint8_t* p = &surface.pixels()[static_cast<std::size_t>(top + r) * kScreenWidth + left];
    std::uint64_t eight;
    std::memcpy(&eight, p, sizeof eight);
    if (eight == 0) continue;  // a blank pixel row, the common case
    blank = false;
    for (int c = 0; c < kCellWidth; ++c) {
      if (p[c] == 15) bits[r] |= static_cast<std::uint8_t>(0x80 >> c);
      else if (p[c] != 0) return U'\u00A4';
    }
  }
  if (blank) return U' ';
  const auto& index = GlyphIndex();
  const auto it = index.find(bits);
  if (it == index.end()) return U'\u00A4';
  return it->second == 0 ? U' ' : Cp437ToUnicode(it->second);
}

}  // namespace

std::string TextDump(const Surface& surface) {
  std::string out;
  out.reserve(kTextRows * (kTextColumns * 3 + 1));
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) AppendUtf8(out, ReadCell(surface, row, column));
    out += '\n';
  }
  return out;
}

Snapshot TakeSnapshot(const Surface& surface) { return {EncodePng(surface.pixels()), TextDump(surface)}; }

Status WriteSnapshot(const Snapshot& snapshot, const std::filesystem::path& dir, const std::string& name) {
  if (Status png = WriteWholeFile((dir / (name + ".png")).string(), snapshot.png); !png.ok()) return png;
  return WriteWholeFile((dir / (name + ".txt")).string(), snapshot.text);
}

Status WriteSnapshot(const Surface& surface, const std::filesystem::path& dir, const std::string& name) {
  return WriteSnapshot(TakeSnapshot(surface), dir, name);
}

}  // namespace zelvora
