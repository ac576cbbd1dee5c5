// PNG files read back into palette indices with libpng: for the tests, the
// fuzz target and tools that compare pictures; zelvora-headless never reads one.
#include <png.h>

#include <cstdio>
#include <cstring>

#include "backends/snapshot.h"
#include "platform/palette.h"

namespace zelvora {

bool DecodePng(const std::string& png, std::vector<std::uint8_t>& indices, std::string& why) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
    why = std::string("not a PNG: ") + image.message;
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (image.width != kScreenWidth || image.height != kScreenHeight ||
      !png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    why = std::string("not a 640x480 PNG: ") + image.message;
    png_image_free(&image);
    return false;
  }
  indices.assign(static_cast<std::size_t>(kScreenWidth) * kScreenHeight, 0);
  for (std::size_t i = 0; i < indices.size(); ++i) {
    const std::uint32_t c = static_cast<std::uint32_t>(rgb[3 * i] << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2]);
    int found = -1;
    for (int k = 0; k < 16 && found < 0; ++k) {
      if (kPalette[k] == c) found = k;
    }
    if (found < 0) {
      why = "a colour outside the 16";
      return false;
    }
    indices[i] = static_cast<std::uint8_t>(found);
  }
  return true;
}

bool ReadPng(const std::filesystem::path& path, std::vector<std::uint8_t>& indices, std::string& why) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    why = "cannot read " + path.string();
    return false;
  }
  std::string png;
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) png.append(buffer, n);
  std::fclose(file);
  if (!DecodePng(png, indices, why)) {
    why = path.string() + ": " + why;
    return false;
  }
  return true;
}

}  // namespace zelvora
