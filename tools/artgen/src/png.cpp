/*
 * A PNG codec built directly on zlib, with whole-file read and write beside it. Encoding filters
 * each row, compresses all rows as one stream and wraps the result in chunks; decoding walks the
 * chunks, inflates the joined data and undoes the filters. Both directions share the paeth
 * predictor and the big-endian helpers, so a change to one of those affects reading and writing
 * alike.
 */
#include "tools/artgen/png.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace artgen {
namespace {

// PNG stores integers with the high byte first: 258 becomes 0, 0, 1, 2. get32 is the inverse.
void put32(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 24));
  out.push_back(static_cast<uint8_t>(v >> 16));
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

uint32_t get32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// The length counts the data alone, but the checksum covers the type and the data. That is why
// start is taken after the length has been written.
void chunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
  put32(out, static_cast<uint32_t>(data.size()));
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
  put32(out, static_cast<uint32_t>(crc));
}

// Predicts a byte from its left (a), upper (b) and upper-left (c) neighbours by choosing the one
// nearest a + b - c. With 10, 20 and 12 the estimate is 18, so b wins. Ties go to a, then b; the
// format fixes that order, and changing it would garble pictures.
uint8_t paeth(int a, int b, int c) {
  int p = a + b - c;
  int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  if (pb <= pc) return static_cast<uint8_t>(b);
  return static_cast<uint8_t>(c);
}

constexpr uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

}  // namespace

std::vector<uint8_t> encodePng(const Image& img) {
  const size_t stride = static_cast<size_t>(img.w) * 4;
  // Paeth filter on every row: a good fit for smooth vector art and deterministic.
  std::vector<uint8_t> raw((stride + 1) * img.h);
  for (int y = 0; y < img.h; ++y) {
    // Each filtered row is one byte longer than its pixels, to hold the filter number in front.
    uint8_t* dst = &raw[y * (stride + 1)];
    const uint8_t* cur = &img.rgba[y * stride];
    const uint8_t* prev = y > 0 ? &img.rgba[(y - 1) * stride] : nullptr;
    dst[0] = 4;
    for (size_t i = 0; i < stride; ++i) {
      // The left neighbour is 4 bytes back, the same channel of the previous pixel. Neighbours
      // outside the picture count as 0.
      int a = i >= 4 ? cur[i - 4] : 0;
      int b = prev ? prev[i] : 0;
      int c = (prev && i >= 4) ? prev[i - 4] : 0;
      // The difference wraps modulo 256: 5 less a prediction of 10 is stored as 251, and the
      // decoder's 251 + 10 wraps back to 5.
      dst[1 + i] = static_cast<uint8_t>(cur[i] - paeth(a, b, c));
    }
  }
  // size goes in as the buffer's capacity and comes out as the length used, so z is first sized
  // for the worst case and then cut down.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> z(size);
  compress2(z.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 6);
  z.resize(size);

  std::vector<uint8_t> out(kSignature, kSignature + 8);
  std::vector<uint8_t> ihdr;
  put32(ihdr, static_cast<uint32_t>(img.w));
  put32(ihdr, static_cast<uint32_t>(img.h));
  // 8 bits per channel and colour type 6 (RGBA), then the standard compression and filter methods
  // and no interlacing.
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  chunk(out, "IHDR", ihdr);
  chunk(out, "IDAT", z);
  chunk(out, "IEND", {});
  return out;
}

// Accepts 8-bit RGB or RGBA without interlacing and returns nullopt for other kinds. The result is
// RGBA in either case.
std::optional<Image> decodePng(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) return std::nullopt;
  size_t pos = 8;
  int w = 0, h = 0, channels = 0;
  std::vector<uint8_t> z;
  // 12 bytes is the smallest chunk: length, type and checksum around no data.
  while (pos + 12 <= bytes.size()) {
    uint32_t len = get32(&bytes[pos]);
    if (pos + 12 + len > bytes.size()) return std::nullopt;
    const char* type = reinterpret_cast<const char*>(&bytes[pos + 4]);
    const uint8_t* data = &bytes[pos + 8];
    if (std::memcmp(type, "IHDR", 4) == 0) {
      if (len != 13) return std::nullopt;
      w = static_cast<int>(get32(data));
      h = static_cast<int>(get32(data + 4));
      if (data[8] != 8 || data[12] != 0) return std::nullopt;
      if (data[9] == 6)
        channels = 4;
      else if (data[9] == 2)
        channels = 3;
      else
        return std::nullopt;
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      // The compressed stream may be split over several IDAT chunks at arbitrary places, so the
      // pieces are joined before inflating.
      z.insert(z.end(), data, data + len);
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      break;
    }
    pos += 12 + len;
  }
  // The size is checked before the buffers are allocated. A file without an IHDR also stops here,
  // since w is still 0.
  if (w <= 0 || h <= 0 || w > 16384 || h > 16384 || channels == 0) return std::nullopt;
  const size_t stride = static_cast<size_t>(w) * channels;
  std::vector<uint8_t> raw((stride + 1) * h);
  uLongf rawSize = static_cast<uLongf>(raw.size());
  // The inflated data must fill the buffer exactly; a short stream is refused.
  if (uncompress(raw.data(), &rawSize, z.data(), static_cast<uLong>(z.size())) != Z_OK ||
      rawSize != raw.size())
    return std::nullopt;

  std::vector<uint8_t> pix(stride * h);
  for (int y = 0; y < h; ++y) {
    uint8_t filter = raw[y * (stride + 1)];
    const uint8_t* src = &raw[y * (stride + 1) + 1];
    uint8_t* cur = &pix[y * stride];
    const uint8_t* prev = y > 0 ? &pix[(y - 1) * stride] : nullptr;
    for (size_t i = 0; i < stride; ++i) {
      // Neighbours are read from pixels already restored, so rows must go top to bottom and bytes
      // left to right.
      int a = i >= static_cast<size_t>(channels) ? cur[i - channels] : 0;
      int b = prev ? prev[i] : 0;
      int c = (prev && i >= static_cast<size_t>(channels)) ? prev[i - channels] : 0;
      int v;
      switch (filter) {
        case 0:
          v = src[i];
          break;
        case 1:
          v = src[i] + a;
          break;
        case 2:
          v = src[i] + b;
          break;
        case 3:
          v = src[i] + (a + b) / 2;
          break;
        case 4:
          v = src[i] + paeth(a, b, c);
          break;
        default:
          return std::nullopt;
      }
      cur[i] = static_cast<uint8_t>(v);
    }
  }
  Image img;
  img.w = w;
  img.h = h;
  img.rgba.resize(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
    for (int c = 0; c < 3; ++c) img.rgba[i * 4 + c] = pix[i * channels + c];
    // RGB files get full opacity.
    img.rgba[i * 4 + 3] = channels == 4 ? pix[i * 4 + 3] : 255;
  }
  return img;
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) return false;
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

std::optional<std::vector<uint8_t>> readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return std::nullopt;
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace artgen
