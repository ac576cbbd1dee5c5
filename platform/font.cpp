// The glyph table, made at build time from the console font.
#include "platform/font.h"

#include "platform/cp437.h"

namespace zelvora {
namespace {

const std::array<std::uint8_t, 16> kGlyphs[256] = {
#include "font_cp437.inc"
};

}  // namespace

const std::array<std::uint8_t, 16>& FontGlyph(std::uint8_t code) { return kGlyphs[code]; }

char32_t Cp437ToUnicode(std::uint8_t code) { return kCp437[code]; }

}  // namespace zelvora
