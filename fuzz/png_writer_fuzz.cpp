// Fuzzes the PNG encoder: the input paints a picture (runs of one colour,
// stretches copied from the row above, single pixels), the encoder writes it,
// and libpng must read back exactly the same palette indices.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "backends/snapshot.h"

namespace {

// Paints the surface from the input: each byte is one stroke from where the
// last ended, and the input is read again from the start until the surface is
// full, so short inputs still give whole pictures.
void Paint(const std::uint8_t* data, std::size_t size, zelvora::Surface::Pixels& pixels) {
  std::size_t at = 0;
  for (std::size_t i = 0; at < pixels.size(); i = (i + 1) % size) {
    const std::uint8_t b = data[i];
    const std::size_t room = pixels.size() - at;
    switch (b >> 6) {
      case 0:  // one pixel of colour b
        pixels[at++] = b & 15;
        break;
      case 1: {  // a run of one colour, 1 to 4096 pixels
        const std::size_t run = std::min<std::size_t>(room, 1u + (b & 15u) * (b & 15u) * 16u + (b >> 4 & 3u));
        for (std::size_t k = 0; k < run; ++k) pixels[at + k] = b & 15;
        at += run;
        break;
      }
      case 2: {  // a stretch copied from the row above, 1 to 2048 pixels
        const std::size_t run = std::min<std::size_t>(room, 1u + (b & 63u) * 32u);
        for (std::size_t k = 0; k < run; ++k) {
          pixels[at + k] = at + k >= zelvora::kScreenWidth ? pixels[at + k - zelvora::kScreenWidth] : b & 15;
        }
        at += run;
        break;
      }
      default: {  // two pixels from the byte's bits
        pixels[at++] = b & 7;
        if (at < pixels.size()) pixels[at++] = b >> 3 & 7;
        break;
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  zelvora::Surface::Pixels pixels{};
  Paint(data, size, pixels);
  const std::string png = zelvora::EncodePng(pixels);
  std::vector<std::uint8_t> back;
  Check(zelvora::DecodePng(png, back).ok());
  Check(back.size() == pixels.size() && std::memcmp(back.data(), pixels.data(), back.size()) == 0);
  return 0;
}
