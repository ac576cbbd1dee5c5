// PNG files of the surface: 4-bit palette images, fast compression.
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>

#include "platform/palette.h"
#include "backends/snapshot.h"

namespace zelvora {

bool WritePng(const Surface::Pixels& pixels, const std::filesystem::path& path, std::string& why) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    why = "cannot write " + path.string() + ": " + std::strerror(errno);
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    why = "cannot encode " + path.string();
    return false;
  }
  png_init_io(png, file);
  png_set_compression_level(png, Z_BEST_SPEED);
  png_set_filter(png, 0, PNG_FILTER_NONE);
  png_set_IHDR(png, info, kScreenWidth, kScreenHeight, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int i = 0; i < 16; ++i) {
    palette[i].red = static_cast<png_byte>(kPalette[i] >> 16);
    palette[i].green = static_cast<png_byte>(kPalette[i] >> 8);
    palette[i].blue = static_cast<png_byte>(kPalette[i]);
  }
  png_set_PLTE(png, info, palette, 16);
  png_write_info(png, info);
  png_byte row[kScreenWidth / 2];
  for (int y = 0; y < kScreenHeight; ++y) {
    const std::uint8_t* p = &pixels[static_cast<std::size_t>(y) * kScreenWidth];
    for (int x = 0; x < kScreenWidth / 2; ++x) row[x] = static_cast<png_byte>((p[2 * x] & 15) << 4 | (p[2 * x + 1] & 15));
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::fclose(file) != 0) {
    why = "cannot write " + path.string();
    return false;
  }
  return true;
}

bool ReadPng(const std::filesystem::path& path, std::vector<std::uint8_t>& indices, std::string& why) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    why = "cannot read " + path.string();
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (image.width != kScreenWidth || image.height != kScreenHeight ||
      !png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    why = path.string() + " is not a 640x480 PNG";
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
      why = path.string() + " holds a colour outside the 16";
      return false;
    }
    indices[i] = static_cast<std::uint8_t>(found);
  }
  return true;
}

}  // namespace zelvora
