// The 8x16 code-page-437 glyph table made at build time from a console font.
#pragma once

#include <array>
#include <cstdint>

namespace zelvora {

// Row r of glyph c is FontGlyph(c)[r]; bit 7 is the leftmost pixel.
const std::array<std::uint8_t, 16>& FontGlyph(std::uint8_t code);

// The Unicode code point that code-page-437 character `code` stands for.
char32_t Cp437ToUnicode(std::uint8_t code);

}  // namespace zelvora
