// PNG encoding and decoding of 8-bit RGBA images over zlib.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/artgen/raster.h"

namespace artgen {

// Encodes `img` as a non-interlaced 8-bit RGBA PNG. The bytes depend only on the pixels.
std::vector<uint8_t> encodePng(const Image& img);

// Decodes a non-interlaced 8-bit RGBA or RGB PNG (what encodePng writes, and most tools write);
// nullopt for anything else or for damaged data.
std::optional<Image> decodePng(const std::vector<uint8_t>& bytes);

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::optional<std::vector<uint8_t>> readFile(const std::string& path);

}  // namespace artgen
