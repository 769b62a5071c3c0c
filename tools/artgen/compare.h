// Comparing pictures: how far a sprite drawn now is from a reference picture of it.
#pragma once

#include <string>

#include "tools/artgen/atlas.h"
#include "tools/artgen/image.h"

namespace artgen {

struct PictureDiff {
  // Mean absolute difference per channel in 0..255 (colour premultiplied, so the invisible colour
  // of transparent pixels does not count).
  double r = 0, g = 0, b = 0, a = 0;
  double coverage = 0, refCoverage = 0;  // summed alpha / pixel count, 0..1
  bool sizeMatches = true;
  double maxChannel() const;
  // |coverage - refCoverage| relative to refCoverage (0 when both are empty).
  double coverageChange() const;
};

PictureDiff comparePictures(const Image& now, const Image& ref);

// Compares every sprite of `atlas` with the sprite of the same id in the sheets and sprites.json in
// `refDir` (another generator's output). Returns a table, one line per sprite.
std::string compareWithOutput(const Atlas& atlas, const std::string& refDir);

}  // namespace artgen
