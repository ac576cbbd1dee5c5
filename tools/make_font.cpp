// Build tool: turns a PSF console font (gzip-compressed or plain, PSF1 or PSF2,
// 8x16, with a Unicode table) into the code-page-437 glyph table of the program.
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace {

std::vector<std::uint8_t> ReadAll(const char* path) {
  std::vector<std::uint8_t> data;
  gzFile in = gzopen(path, "rb");
  if (!in) return data;
  std::uint8_t buffer[65536];
  int n;
  while ((n = gzread(in, buffer, sizeof buffer)) > 0) data.insert(data.end(), buffer, buffer + n);
  gzclose(in);
  return data;
}

std::uint32_t Le32(const std::vector<std::uint8_t>& d, std::size_t at) {
  return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<std::uint32_t>(d[at + 3]) << 24;
}

// Decodes one UTF-8 character at `at`, advancing it.
char32_t Utf8(const std::vector<std::uint8_t>& d, std::size_t& at) {
  const std::uint8_t b = d[at++];
  int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
  char32_t c = extra == 3 ? b & 7 : extra == 2 ? b & 15 : extra == 1 ? b & 31 : b;
  while (extra-- > 0 && at < d.size()) c = c << 6 | (d[at++] & 63);
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_font FONT.psf[.gz] OUTPUT.inc\n");
    return 2;
  }
  const auto d = ReadAll(argv[1]);
  std::map<char32_t, std::size_t> glyphOf;  // Unicode code point -> glyph number
  std::size_t glyphs = 0, height = 0, offset = 0;
  if (d.size() > 4 && d[0] == 0x36 && d[1] == 0x04) {
    glyphs = (d[2] & 1) ? 512 : 256;
    height = d[3];
    offset = 4;
    std::size_t at = offset + glyphs * height;
    for (std::size_t g = 0; g < glyphs && at + 1 < d.size(); ++g) {
      for (;;) {
        const std::uint16_t u = d[at] | d[at + 1] << 8;
        at += 2;
        if (u == 0xFFFF || at + 1 >= d.size()) break;
        if (u == 0xFFFE) continue;
        glyphOf.emplace(u, g);
      }
    }
  } else if (d.size() > 32 && Le32(d, 0) == 0x864AB572u) {
    offset = Le32(d, 8);
    glyphs = Le32(d, 16);
    height = Le32(d, 24);
    const std::size_t bytesPerGlyph = Le32(d, 20);
    if (Le32(d, 28) != 8 || bytesPerGlyph != height) {
      std::fprintf(stderr, "make_font: %s is not an 8-pixel-wide font\n", argv[1]);
      return 1;
    }
    std::size_t at = offset + glyphs * bytesPerGlyph;
    for (std::size_t g = 0; g < glyphs && at < d.size(); ++g) {
      while (at < d.size() && d[at] != 0xFF) {
        if (d[at] == 0xFE) { ++at; continue; }
        glyphOf.emplace(Utf8(d, at), g);
      }
      ++at;
    }
  } else {
    std::fprintf(stderr, "make_font: %s is not a PSF font\n", argv[1]);
    return 1;
  }
  if (height != 16 || glyphOf.empty()) {
    std::fprintf(stderr, "make_font: %s needs 16 pixel rows and a Unicode table\n", argv[1]);
    return 1;
  }
  FILE* out = std::fopen(argv[2], "w");
  if (!out) return 1;
  std::fprintf(out, "// Made by make_font from %s; do not edit.\n", argv[1]);
  for (int code = 0; code < 256; ++code) {
    const char32_t u = zelvora::kCp437[code];
    auto it = glyphOf.find(u);
    // Code 0 and 255 are blanks; a character the font lacks is blank too.
    std::array<std::uint8_t, 16> rows{};
    if (code != 0 && it != glyphOf.end()) {
      for (int r = 0; r < 16; ++r) rows[r] = d[offset + it->second * height + r];
    }
    std::fprintf(out, "{{");
    for (int r = 0; r < 16; ++r) std::fprintf(out, "0x%02X%s", rows[r], r < 15 ? "," : "");
    std::fprintf(out, "}},  // %d\n", code);
  }
  std::fclose(out);
  return 0;
}
