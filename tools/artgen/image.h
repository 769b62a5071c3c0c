// 8-bit RGBA pictures and their PNG files (over libpng).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace artgen {

// 8-bit straight-alpha RGBA pixels, rows top to bottom.
struct Image {
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
  uint8_t* px(int x, int y) { return &rgba[(static_cast<size_t>(y) * w + x) * 4]; }
  const uint8_t* px(int x, int y) const { return &rgba[(static_cast<size_t>(y) * w + x) * 4]; }
};

// How a PNG's rows are compressed. The default is the sheets' own: no filter and zlib's fastest level,
// since the game decodes a scene's sheets while the scene loads and these decode three to six times
// faster than Paeth-filtered ones at level 4, for about 12 % more bytes.
struct PngEncoding {
  bool paeth = false;  // the Paeth row filter instead of none
  int zlibLevel = 1;
};

// Encodes `img` as an 8-bit RGBA PNG. The bytes depend only on the pixels and the encoding.
std::vector<uint8_t> encodePng(const Image& img, PngEncoding encoding = {});

// Decodes any PNG libpng reads into 8-bit straight RGBA; nullopt for damaged or non-PNG data.
std::optional<Image> decodePng(const std::vector<uint8_t>& bytes);

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::optional<std::vector<uint8_t>> readFile(const std::string& path);

}  // namespace artgen
