// Snapshots of the surface: a 16-colour PNG and an 80x30 text dump made by
// matching each cell against the font's glyphs.
#pragma once

#include <filesystem>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/status.h"
#include "platform/surface.h"

namespace zelvora {

// 30 lines of 80 characters, UTF-8, each ending in LF. A cell shows the
// character whose glyph in colour 15 on 0 matches it exactly (printable ASCII
// first, then the lowest code), or U+00A4 where none does.
std::string TextDump(const Surface& surface);

// A snapshot's two files, made once and written under any number of names.
struct Snapshot {
  std::string png;
  std::string text;
};
Snapshot TakeSnapshot(const Surface& surface);

// Writes DIR/NAME.png and DIR/NAME.txt.
Status WriteSnapshot(const Snapshot& snapshot, const std::filesystem::path& dir, const std::string& name);
Status WriteSnapshot(const Surface& surface, const std::filesystem::path& dir, const std::string& name);

// A 640x480 4-bit palette PNG of the pixels, in the 16 standard colours.
std::string EncodePng(const Surface::Pixels& pixels);
// A 640x480 PNG in the 16 colours back into palette indices: libpng reads it,
// in the library zelvora_png_reader, which zelvora-headless does not link.
Status DecodePng(const std::string& png, std::vector<std::uint8_t>& indices);
Status ReadPng(const std::filesystem::path& path, std::vector<std::uint8_t>& indices);

}  // namespace zelvora
