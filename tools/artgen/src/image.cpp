/*
 * Turns RGBA pixels into PNG bytes and back in memory, and moves byte vectors to and from disk.
 * Encoding uses libpng's row-by-row writer, decoding its simplified `png_image` interface. The two
 * halves meet only in the byte vector, so a caller chains `encodePng` into `writeFile` and
 * `readFile` into `decodePng`. A libpng failure comes back as an empty vector or nullopt.
 */
#include "tools/artgen/image.h"

#include <png.h>

#include <csetjmp>
#include <fstream>
#include <iterator>

namespace artgen {

std::vector<uint8_t> encodePng(const Image& img, PngEncoding encoding) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return {};
  }
  // libpng reports errors by jumping back here, so this must precede the calls that can fail;
  // partly written bytes are dropped.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
        v->insert(v->end(), data, data + n);
      },
      nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(img.w), static_cast<png_uint_32>(img.h), 8,
               PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, 0, encoding.paeth ? PNG_FILTER_PAETH : PNG_FILTER_NONE);
  png_set_compression_level(png, encoding.zlibLevel);
  png_write_info(png, info);
  // Rows are packed without padding: at width 100, row 2 starts at byte 800.
  for (int y = 0; y < img.h; ++y) png_write_row(png, img.rgba.data() + static_cast<size_t>(y) * img.w * 4);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::optional<Image> decodePng(const std::vector<uint8_t>& bytes) {
  png_image pi{};
  pi.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&pi, bytes.data(), bytes.size())) return std::nullopt;
  // Set after the header is read and before PNG_IMAGE_SIZE, which depends on it; a 3 x 2 picture
  // then takes 24 bytes.
  pi.format = PNG_FORMAT_RGBA;
  Image img;
  img.w = static_cast<int>(pi.width);
  img.h = static_cast<int>(pi.height);
  img.rgba.resize(PNG_IMAGE_SIZE(pi));
  if (!png_image_finish_read(&pi, nullptr, img.rgba.data(), 0, nullptr)) {
    png_image_free(&pi);
    return std::nullopt;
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
  // An empty file is not a failure: it gives an empty vector.
  if (!f) return std::nullopt;
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace artgen
