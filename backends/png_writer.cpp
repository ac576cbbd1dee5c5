// PNG files of the surface: 4-bit palette images, encoded here without a
// library, so that zelvora-headless links none (png_reader.cpp reads them
// back with libpng for the tests).
//
// The encoder knows what the surface's pictures are like: large areas of one
// colour, and rows that repeat the row above (bars, frames, blank space). So
// it does not search for matches as a general deflate does. At each byte of
// the packed rows it measures three candidate runs only, a repeat of the byte
// before, a copy of the text cell before and a copy of the row above, takes
// the longest if it is worth a match, and writes everything with deflate's
// fixed Huffman codes. The result is a standard zlib stream in a standard PNG
// (filter type None on every row).
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "backends/snapshot.h"
#include "platform/palette.h"

namespace zelvora {
namespace {

constexpr std::size_t kRowBytes = kScreenWidth / 2 + 1;  // the filter byte, then two pixels a byte
constexpr std::size_t kAbove = kRowBytes;                 // the distance to the same byte one row up
constexpr std::size_t kShortestMatch = 3, kLongestMatch = 258;

// Writes bits least significant first, as deflate packs them, into room
// made beforehand: four bytes leave at a time.
class BitWriter {
 public:
  explicit BitWriter(char* out) : out_(out) {}
  void Put(std::uint32_t bits, int count) {  // count <= 32
    buffer_ |= static_cast<std::uint64_t>(bits) << filled_;
    filled_ += count;
    if (filled_ >= 32) {
      const auto low = static_cast<std::uint32_t>(buffer_);
      const char bytes[4] = {static_cast<char>(low), static_cast<char>(low >> 8), static_cast<char>(low >> 16),
                             static_cast<char>(low >> 24)};
      std::memcpy(out_, bytes, 4);
      out_ += 4;
      buffer_ >>= 32;
      filled_ -= 32;
    }
  }
  // Writes the bits left, padded to a whole byte; returns the end.
  char* Finish() {
    for (; filled_ > 0; filled_ -= 8) {
      *out_++ = static_cast<char>(buffer_ & 0xFF);
      buffer_ >>= 8;
    }
    filled_ = 0;
    return out_;
  }

 private:
  char* out_;
  std::uint64_t buffer_ = 0;
  int filled_ = 0;
};

constexpr std::uint32_t Reversed(std::uint32_t code, int length) {
  std::uint32_t r = 0;
  for (int i = 0; i < length; ++i) r |= ((code >> i) & 1u) << (length - 1 - i);
  return r;
}

struct Code {
  std::uint16_t bits;  // already reversed for the bit writer
  std::uint8_t length;
};

// Deflate's fixed Huffman code of literal/length symbol `symbol` (0..287).
constexpr Code FixedCode(int symbol) {
  if (symbol < 144) return {static_cast<std::uint16_t>(Reversed(0x30 + symbol, 8)), 8};
  if (symbol < 256) return {static_cast<std::uint16_t>(Reversed(0x190 + symbol - 144, 9)), 9};
  if (symbol < 280) return {static_cast<std::uint16_t>(Reversed(symbol - 256, 7)), 7};
  return {static_cast<std::uint16_t>(Reversed(0xC0 + symbol - 280, 8)), 8};
}

// A match length as deflate writes it: the symbol's code, then its extra bits.
struct LengthCode {
  std::uint32_t bits;  // code and extra bits, ready for the bit writer
  std::uint8_t count;
};

constexpr std::array<LengthCode, kLongestMatch + 1> MakeLengthCodes() {
  constexpr int base[29] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99,
                            115, 131, 163, 195, 227, 258};
  constexpr int extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  std::array<LengthCode, kLongestMatch + 1> codes{};
  for (int length = 3; length <= 258; ++length) {
    int i = 28;
    while (base[i] > length) --i;
    const Code code = FixedCode(257 + i);
    codes[static_cast<std::size_t>(length)] = {
        code.bits | static_cast<std::uint32_t>(length - base[i]) << code.length,
        static_cast<std::uint8_t>(code.length + extra[i])};
  }
  return codes;
}

constexpr auto kLengthCodes = MakeLengthCodes();
constexpr auto kLiteralCodes = [] {
  std::array<Code, 256> codes{};
  for (int i = 0; i < 256; ++i) codes[static_cast<std::size_t>(i)] = FixedCode(i);
  return codes;
}();
constexpr Code kEndOfBlock = FixedCode(256);
// Distance 1 is distance code 0, distance 4 (one text cell to the left) code
// 3; distance 321 is code 16 (base 257, 7 extra bits holding 64). Fixed
// distance codes are 5 bits.
constexpr std::uint32_t kDistanceByteBefore = Reversed(0, 5);
constexpr std::size_t kCell = kCellWidth / 2;
constexpr std::uint32_t kDistanceCellBefore = Reversed(3, 5);
constexpr std::uint32_t kDistanceRowAbove = Reversed(16, 5) | (kAbove - 257) << 5;
constexpr int kDistanceRowAboveBits = 5 + 7;

// PNG's checksums: CRC-32 of each chunk, Adler-32 of the zlib stream.
constexpr auto kCrcTable = [] {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}();

std::uint32_t Crc32(const char* data, std::size_t size) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) c = kCrcTable[(c ^ static_cast<std::uint8_t>(data[i])) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// Eight bytes a step, so that the two running sums wait on each other once
// per eight bytes rather than at every byte.
std::uint32_t Adler32(const std::uint8_t* data, std::size_t size) {
  constexpr std::uint32_t kBase = 65521;
  constexpr std::size_t kBlock = 5552;  // the most bytes before the sums can overflow 32 bits; 8 x 694
  std::uint32_t a = 1, b = 0;
  for (std::size_t start = 0; start < size; start += kBlock) {
    const std::size_t end = std::min(size, start + kBlock);
    std::size_t i = start;
    for (; i + 8 <= end; i += 8) {
      const std::uint8_t* d = data + i;
      b += 8 * a + 8u * d[0] + 7u * d[1] + 6u * d[2] + 5u * d[3] + 4u * d[4] + 3u * d[5] + 2u * d[6] + d[7];
      a += 0u + d[0] + d[1] + d[2] + d[3] + d[4] + d[5] + d[6] + d[7];
    }
    for (; i < end; ++i) {
      a += data[i];
      b += a;
    }
    a %= kBase;
    b %= kBase;
  }
  return b << 16 | a;
}

// How many bytes from `at` on equal those `distance` bytes earlier (at most
// the longest match, and never past the end).
std::size_t RunLength(const std::uint8_t* data, std::size_t at, std::size_t size, std::size_t distance) {
  const std::size_t limit = std::min(kLongestMatch, size - at);
  std::size_t n = 0;
  while (n + 8 <= limit) {
    std::uint64_t a, b;
    std::memcpy(&a, data + at + n, 8);
    std::memcpy(&b, data + at + n - distance, 8);
    if (a != b) return n + static_cast<std::size_t>(__builtin_ctzll(a ^ b) / 8);
    n += 8;
  }
  while (n < limit && data[at + n] == data[at + n - distance]) ++n;
  return n;
}

// The zlib stream of `data`: header, one fixed-Huffman block, Adler-32. At
// each byte three runs are candidates: a repeat of the byte before, a copy of
// the text cell before (repeated characters, frame lines), a copy of the row
// above; the longest is taken when it is worth a match.
void Deflate(const std::uint8_t* data, std::size_t size, std::string& out) {
  // Room for the most that fixed codes can take, 9 bits a byte, left
  // uninitialised: only the few pages written are ever touched.
  const std::unique_ptr<char[]> room(new char[size * 9 / 8 + 16]);
  out += '\x78';  // deflate, 32 KiB window
  out += '\x01';  // fastest, no dictionary; 0x7801 is a multiple of 31
  BitWriter bits(room.get());
  bits.Put(1, 1);  // the final block
  bits.Put(1, 2);  // fixed Huffman codes
  std::size_t at = 0;
  while (at < size) {
    const std::size_t before = at >= 1 ? RunLength(data, at, size, 1) : 0;
    const std::size_t cell = at >= kCell ? RunLength(data, at, size, kCell) : 0;
    const std::size_t above = at >= kAbove ? RunLength(data, at, size, kAbove) : 0;
    const std::size_t run = std::max({before, cell, above});
    if (run < kShortestMatch) {
      const Code literal = kLiteralCodes[data[at]];
      bits.Put(literal.bits, literal.length);
      ++at;
      continue;
    }
    const LengthCode& length = kLengthCodes[run];
    bits.Put(length.bits, length.count);
    if (run == before) bits.Put(kDistanceByteBefore, 5);
    else if (run == cell) bits.Put(kDistanceCellBefore, 5);
    else bits.Put(kDistanceRowAbove, kDistanceRowAboveBits);
    at += run;
  }
  bits.Put(kEndOfBlock.bits, kEndOfBlock.length);
  out.append(room.get(), static_cast<std::size_t>(bits.Finish() - room.get()));
  const std::uint32_t adler = Adler32(data, size);
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(adler >> shift & 0xFF);
}

void PutBigEndian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift & 0xFF);
}

// Appends a chunk: length, type, data, CRC-32 over type and data.
void PutChunk(std::string& out, const char* type, const std::string& data) {
  PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t crcFrom = out.size();
  out.append(type, 4);
  out += data;
  PutBigEndian(out, Crc32(out.data() + crcFrom, out.size() - crcFrom));
}

}  // namespace

std::string EncodePng(const Surface::Pixels& pixels) {
  constexpr std::size_t kPackedSize = kRowBytes * kScreenHeight;
  const std::unique_ptr<std::uint8_t[]> packed(new std::uint8_t[kPackedSize]);  // every byte written below
  for (int y = 0; y < kScreenHeight; ++y) {
    std::uint8_t* row = &packed[static_cast<std::size_t>(y) * kRowBytes];
    const std::uint8_t* p = &pixels[static_cast<std::size_t>(y) * kScreenWidth];
    row[0] = 0;  // filter type None
    for (std::size_t x = 0; x < kRowBytes - 1; ++x) {
      row[x + 1] = static_cast<std::uint8_t>((p[2 * x] & 15) << 4 | (p[2 * x + 1] & 15));
    }
  }
  std::string header;
  PutBigEndian(header, kScreenWidth);
  PutBigEndian(header, kScreenHeight);
  header += '\x04';  // bit depth
  header += '\x03';  // palette colour
  header.append(3, '\0');  // deflate, adaptive filtering, no interlace
  std::string palette;
  for (std::uint32_t rgb : kPalette) {
    palette += static_cast<char>(rgb >> 16 & 0xFF);
    palette += static_cast<char>(rgb >> 8 & 0xFF);
    palette += static_cast<char>(rgb & 0xFF);
  }
  std::string image;
  image.reserve(kPackedSize / 16);
  Deflate(packed.get(), kPackedSize, image);

  std::string png = "\x89PNG\r\n\x1a\n";
  png.reserve(image.size() + 128);
  PutChunk(png, "IHDR", header);
  PutChunk(png, "PLTE", palette);
  PutChunk(png, "IDAT", image);
  PutChunk(png, "IEND", {});
  return png;
}

}  // namespace zelvora
