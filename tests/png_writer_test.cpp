// The PNG encoder of the snapshots: every picture it writes must read back
// with libpng to exactly the surface's pixels. Checked over the recorded
// screens and over surfaces made to stress its two kinds of run.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "backends/snapshot.h"
#include "platform/palette.h"

namespace zelvora {
namespace {

namespace fs = std::filesystem;

// Encodes the surface with EncodePng, reads the result back with DecodePng, which the last test
// checks against pictures written by libpng, and compares every palette index.
void ExpectRoundTrip(const Surface::Pixels& pixels) {
  const std::string png = EncodePng(pixels);
  std::vector<std::uint8_t> back;
  const Status decoded = DecodePng(png, back);
  ASSERT_TRUE(decoded.ok()) << decoded.message();
  ASSERT_EQ(back.size(), pixels.size());
  for (std::size_t i = 0; i < back.size(); ++i) {
    // The first differing index stops the test and is reported as x,y, split by the screen width.
    ASSERT_EQ(back[i], pixels[i]) << "pixel " << i % kScreenWidth << "," << i / kScreenWidth;
  }
}

TEST(PngWriter, RecordedScreensReadBackExactly) {
  int screens = 0;
  for (const char* folder : {"tests/data/golden", "docs/screens"}) {
    // Every .png in both folders is read, copied into a zeroed surface and round-tripped.
    for (const auto& entry : fs::directory_iterator(fs::path(ZELVORA_SOURCE_DIR) / folder)) {
      if (entry.path().extension() != ".png") continue;
      SCOPED_TRACE(entry.path().string());
      std::vector<std::uint8_t> indices;
      const Status read = ReadPng(entry.path(), indices);
      ASSERT_TRUE(read.ok()) << read.message();
      Surface::Pixels pixels{};
      std::copy(indices.begin(), indices.end(), pixels.begin());
      ExpectRoundTrip(pixels);
      ++screens;
    }
  }
  // A lower bound, so that an empty or missing folder cannot pass silently.
  EXPECT_GE(screens, 10);
}

// Surfaces that stress the runs: one colour, noise, long runs broken at odd
// places, rows that repeat the one above with a few changes, runs longer than
// a match can be, and runs that cross the end of a row.
TEST(PngWriter, MadeSurfacesReadBackExactly) {
  // A fixed seed builds the same surfaces on every run, so any failure repeats.
  std::mt19937 random(20261212);
  const auto colour = [&] { return static_cast<std::uint8_t>(random() % 16); };
  struct Maker {
    const char* what;
    std::function<void(Surface::Pixels&)> make;
  };
  const Maker makers[] = {
      {"all black", [](Surface::Pixels& p) { p.fill(0); }},
      {"all white", [](Surface::Pixels& p) { p.fill(15); }},
      {"noise", [&](Surface::Pixels& p) { for (auto& v : p) v = colour(); }},
      {"noise of two colours", [&](Surface::Pixels& p) { for (auto& v : p) v = random() % 2 ? 15 : 0; }},
      {"random runs", [&](Surface::Pixels& p) {
         for (std::size_t at = 0; at < p.size();) {
           // Runs of 1 to 700 pixels, cut at the end of the surface, freely cross the ends of
           // rows.
           const std::size_t run = std::min<std::size_t>(p.size() - at, 1 + random() % 700);
           std::fill_n(p.begin() + static_cast<std::ptrdiff_t>(at), run, colour());
           at += run;
         }
       }},
      {"rows repeating the one above with changes", [&](Surface::Pixels& p) {
         // The first row is noise; each later pixel copies the one above it, except about one in
         // 50, which gets a new colour.
         for (int x = 0; x < kScreenWidth; ++x) p[static_cast<std::size_t>(x)] = colour();
         for (std::size_t i = kScreenWidth; i < p.size(); ++i) {
           p[i] = random() % 50 == 0 ? colour() : p[i - kScreenWidth];
         }
       }},
      {"vertical stripes", [](Surface::Pixels& p) {
         // Stripes three pixels wide, cycling through the 16 colours along each row.
         for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<std::uint8_t>(i % kScreenWidth / 3 % 16);
       }},
      {"a character repeated along text rows", [&](Surface::Pixels& p) {
         for (std::size_t i = 0; i < p.size(); ++i) {
           const std::size_t x = i % kScreenWidth, y = i / kScreenWidth;
           // An X shape repeats in every 8-pixel cell of the first 16 rows of each 32-row band,
           // and one stray pixel breaks the repetition once.
           p[i] = y % 32 < 16 && (x % 8 == y % 8 || x % 8 == 7 - y % 8) ? 15 : 0;
         }
         p[kScreenWidth * 100 + 333] = colour();
       }},
      {"a pattern of period three", [](Surface::Pixels& p) {
         // The values 0, 5 and 10 repeat every three pixels.
         for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<std::uint8_t>(i % 3 * 5);
       }},
  };
  for (const Maker& maker : makers) {
    SCOPED_TRACE(maker.what);
    Surface::Pixels pixels{};
    maker.make(pixels);
    ExpectRoundTrip(pixels);
  }
  // Forty surfaces, each built of bands of 1 to 2000 pixels. A band is noise, a copy of the row
  // above, or the band's starting offset modulo 16 as one colour.
  for (int round = 0; round < 40; ++round) {  // mixtures: runs, copies and noise in bands
    SCOPED_TRACE(round);
    Surface::Pixels pixels{};
    for (std::size_t at = 0; at < pixels.size();) {
      const std::size_t run = std::min<std::size_t>(pixels.size() - at, 1 + random() % 2000);
      const int kind = static_cast<int>(random() % 3);
      for (std::size_t k = at; k < at + run; ++k) {
        // A copy band that starts in the first row has no row above, so it falls through to the
        // one-colour kind.
        pixels[k] = kind == 0 ? colour()
                    : kind == 1 && k >= kScreenWidth ? pixels[k - kScreenWidth]
                                                     : static_cast<std::uint8_t>(at % 16);
      }
      at += run;
    }
    ExpectRoundTrip(pixels);
  }
}

// Pictures of the program's kind compress: far below the 154 KB of packed rows.
TEST(PngWriter, ScreensOfTheProgramStaySmall) {
  std::vector<std::uint8_t> indices;
  const Status read = ReadPng(fs::path(ZELVORA_SOURCE_DIR) / "tests/data/golden/chart_msft_200.png", indices);
  ASSERT_TRUE(read.ok()) << read.message();
  Surface::Pixels pixels{};
  std::copy(indices.begin(), indices.end(), pixels.begin());
  // A recorded chart must stay under 8000 bytes, and an all-zero surface under 1500.
  EXPECT_LT(EncodePng(pixels).size(), 8000u);
  Surface::Pixels blank{};
  EXPECT_LT(EncodePng(blank).size(), 1500u);
}

// The reader the tests compare with: a palette picture and an RGB picture of
// the 16 colours read alike, and a colour outside the 16 is refused in both.
TEST(PngReader, ReadsPaletteAndRgbPicturesOfTheSixteenColours) {
  // Four cases: palette or RGB, each with and without a colour outside the 16.
  for (const bool paletted : {true, false}) {
    for (const bool foreign : {false, true}) {
      SCOPED_TRACE(::testing::Message() << (paletted ? "palette" : "RGB") << (foreign ? ", a foreign colour" : ""));
      std::vector<std::uint8_t> expected(static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
      // The expected indices change every 7 pixels and cycle through all 16 colours.
      for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<std::uint8_t>(i / 7 % 16);
      // Entries 0 to 15 are the program's palette; entry 16 is a colour outside it, used only by
      // the foreign case.
      std::vector<std::uint8_t> colours(3 * 17), samples;
      for (std::size_t k = 0; k < 17; ++k) {
        const std::uint32_t rgb = k < 16 ? kPalette[k] : 0x123456;
        colours[3 * k] = static_cast<std::uint8_t>(rgb >> 16);
        colours[3 * k + 1] = static_cast<std::uint8_t>(rgb >> 8);
        colours[3 * k + 2] = static_cast<std::uint8_t>(rgb);
      }
      std::vector<std::uint8_t> picture = expected;
      if (foreign) picture[12345] = 16;
      png_image image;
      // The libpng simplified API needs a zeroed png_image with its version set before a write.
      std::memset(&image, 0, sizeof image);
      image.version = PNG_IMAGE_VERSION;
      image.width = kScreenWidth;
      image.height = kScreenHeight;
      if (paletted) {
        image.format = PNG_FORMAT_RGB_COLORMAP;
        image.colormap_entries = 17;
        // A colormap picture stores the indices themselves, while an RGB picture expands each
        // index into its three palette bytes.
        samples = picture;
      } else {
        image.format = PNG_FORMAT_RGB;
        for (std::uint8_t k : picture) samples.insert(samples.end(), &colours[3 * k], &colours[3 * k] + 3);
      }
      png_alloc_size_t size = 0;
      // The first call only measures the encoded size; the second writes into a buffer of that
      // size, and the buffer is then cut to the size actually written.
      ASSERT_TRUE(png_image_write_get_memory_size(image, size, 0, samples.data(), 0,
                                                  paletted ? colours.data() : nullptr));
      std::string png(size, '\0');
      ASSERT_TRUE(png_image_write_to_memory(&image, png.data(), &size, 0, samples.data(), 0,
                                            paletted ? colours.data() : nullptr));
      png.resize(size);
      std::vector<std::uint8_t> back;
      const Status decoded = DecodePng(png, back);
      if (foreign) {
        // A single pixel of the foreign colour makes the whole decode fail with this message;
        // otherwise both formats must read back as the same indices.
        EXPECT_EQ(decoded.message(), "a colour outside the 16");
      } else {
        ASSERT_TRUE(decoded.ok()) << decoded.message();
        EXPECT_EQ(back, expected);
      }
    }
  }
}

}  // namespace
}  // namespace zelvora
