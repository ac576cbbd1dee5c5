// PNG files read back into palette indices with libpng: for the tests, the
// fuzz target and tools that compare pictures; zelvora-headless never reads one.
#include <png.h>

#include <cstring>

#include "backends/snapshot.h"
#include "platform/file_io.h"
#include "platform/palette.h"

namespace zelvora {

Status DecodePng(const std::string& png, std::vector<std::uint8_t>& indices) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
    return Status::Failure(std::string("not a PNG: ") + image.message);
  }
  if (image.width != kScreenWidth || image.height != kScreenHeight) {
    png_image_free(&image);
    return Status::Failure("not a 640x480 PNG");
  }
  // A palette picture is read as its palette indices, each looked up once
  // through its colour; any other kind is read as RGB, pixel by pixel.
  const bool paletted = (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
  image.format = paletted ? PNG_FORMAT_RGB_COLORMAP : PNG_FORMAT_RGB;
  std::vector<std::uint8_t> samples(PNG_IMAGE_SIZE(image));
  std::vector<std::uint8_t> colours(paletted ? PNG_IMAGE_COLORMAP_SIZE(image) : 0);
  if (!png_image_finish_read(&image, nullptr, samples.data(), 0, paletted ? colours.data() : nullptr)) {
    Status failure = Status::Failure(std::string("not a 640x480 PNG: ") + image.message);
    png_image_free(&image);
    return failure;
  }
  const auto indexOf = [](const std::uint8_t* rgb) {
    const std::uint32_t c = static_cast<std::uint32_t>(rgb[0] << 16 | rgb[1] << 8 | rgb[2]);
    for (int k = 0; k < 16; ++k) {
      if (kPalette[static_cast<std::size_t>(k)] == c) return k;
    }
    return -1;
  };
  indices.assign(static_cast<std::size_t>(kScreenWidth) * kScreenHeight, 0);
  if (paletted) {
    int lookup[256];
    for (std::size_t entry = 0; entry < 256; ++entry) {
      lookup[entry] = entry < image.colormap_entries ? indexOf(&colours[3 * entry]) : -1;
    }
    for (std::size_t i = 0; i < indices.size(); ++i) {
      const int k = lookup[samples[i]];
      if (k < 0) {
        return Status::Failure("a colour outside the 16");
      }
      indices[i] = static_cast<std::uint8_t>(k);
    }
    return Status();
  }
  for (std::size_t i = 0; i < indices.size(); ++i) {
    const int k = indexOf(&samples[3 * i]);
    if (k < 0) {
      return Status::Failure("a colour outside the 16");
    }
    indices[i] = static_cast<std::uint8_t>(k);
  }
  return Status();
}

Status ReadPng(const std::filesystem::path& path, std::vector<std::uint8_t>& indices) {
  // A 640x480 picture of 16 colours, stored without compression, is 1.2 MB;
  // a file much larger than that is no such picture.
  const Result<std::string> png = ReadWholeFile(path.string(), 16u << 20);
  if (!png.ok()) return png.status();
  return DecodePng(png.value(), indices).Prefixed(path.string() + ": ");
}

}  // namespace zelvora
