// Drawing helpers shared by every sprite: the outlined and shaded "shape" look, a deterministic
// PRNG and tileable value noise.
#pragma once

#include <cstdint>

#include "tools/artgen/canvas.h"
#include "tools/artgen/palette.h"

namespace artgen {

// How a solid part is drawn: an outline outside its edge, a vertical gradient (lighter at the top,
// darker at the bottom), a highlight band along its upper edge and a shadow band along its lower edge.
struct Style {
  Color fill = rgb(pal::kSteel);
  Color outline = rgb(pal::kInk);
  float outlineWidth = 3.0f;   // pixels outside the shape's edge; 0 for none
  float gradient = 0.22f;      // how much lighter the top and darker the bottom are
  float highlight = 0.35f;     // opacity of the top highlight band
  float highlightSize = 3.0f;  // its thickness in pixels
  float shadow = 0.25f;        // opacity of the bottom shadow band
  float shadowSize = 4.0f;
  FillRule rule = FillRule::NonZero;
};

Style style(uint32_t hex, float outlineWidth = 3.0f);

// Draws `path` with `s` and returns its coverage (for clipping details to the part).
Mask shape(Canvas& c, const Path& path, const Style& s);

// Fills `path` clipped to `clip`.
void fillClipped(Canvas& c, const Path& path, const Mask& clip, const Paint& paint, float opacity = 1.0f);

// A small round rivet or bolt head.
void rivet(Canvas& c, Vec2 p, float r, uint32_t hex = pal::kSteelLight);

// splitmix64: our own deterministic generator, seeded per sprite.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t next();
  float uniform();                  // [0, 1)
  float range(float lo, float hi);  // [lo, hi)
  int below(int n);                 // [0, n)

 private:
  uint64_t state_;
};

// Value noise in 0..1 with smooth interpolation, periodic in x with `periodX` cells (0 = not periodic).
float valueNoise(float x, float y, uint32_t seed, int periodX = 0);
// A few octaves of valueNoise; each octave doubles the period so the sum stays periodic.
float fbm(float x, float y, uint32_t seed, int octaves, int periodX = 0);

}  // namespace artgen
