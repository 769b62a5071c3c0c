/*
 * Paints shaded vector shapes in layers onto a canvas and supplies repeatable pseudo-random
 * numbers and noise. A shape goes down as outline, gradient body, highlight, then shadow, and its
 * body mask comes back so that later fills can be clipped to it. The noise depends only on its
 * arguments, while the generator carries state from one draw to the next.
 */
#include "tools/artgen/style.h"

#include <cmath>

namespace artgen {

Style style(uint32_t hex, float outlineWidth) {
  Style s;
  s.fill = rgb(hex);
  s.outlineWidth = outlineWidth;
  return s;
}

Mask shape(Canvas& c, const Path& path, const Style& s) {
  Mask body = c.mask(path, s.rule);
  if (s.outlineWidth > 0) {
    // The stroke is centred on the path, so doubling the width leaves outlineWidth showing outside
    // once the body covers the inner half.
    Mask ring = c.mask(strokePath(path, s.outlineWidth * 2), FillRule::NonZero);
    c.fill(maskUnite(ring, body), solid(s.outline));
  }
  Rect b = path.bounds();
  c.fill(body, linear({0, b.y0}, {0, b.y1},
                      {{0, shade(s.fill, s.gradient)}, {0.55f, s.fill}, {1, shade(s.fill, -s.gradient)}}));
  // With y down, a flat top at y 10 and highlightSize 3 give a band from 11 to 13; the 1 px inset
  // keeps the topmost row unlit.
  if (s.highlight > 0) {
    Mask lower = c.mask(path.translated(0, s.highlightSize), s.rule);
    Mask inset = c.mask(path.translated(0, 1.0f), s.rule);
    c.fill(maskSubtract(maskIntersect(body, inset), lower), solid(rgb(0xffffff)), s.highlight);
  }
  if (s.shadow > 0) {
    Mask upper = c.mask(path.translated(0, -s.shadowSize), s.rule);
    c.fill(maskSubtract(body, upper), solid(rgb(0x000000)), s.shadow);
  }
  return body;
}

void fillClipped(Canvas& c, const Path& path, const Mask& clip, const Paint& paint, float opacity) {
  c.fill(maskIntersect(c.mask(path), clip), paint, opacity);
}

void rivet(Canvas& c, Vec2 p, float r, uint32_t hex) {
  Path dot;
  dot.circle(p, r);
  c.fill(dot.translated(0, r * 0.35f), solid(rgb(pal::kInk)), FillRule::NonZero, 0.6f);
  c.fill(dot, radial({p.x - r * 0.35f, p.y - r * 0.35f}, r * 1.4f,
                     {{0, shade(rgb(hex), 0.6f)}, {0.5f, rgb(hex)}, {1, shade(rgb(hex), -0.45f)}}));
}

uint64_t Rng::next() {
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// 24 bits fit a float exactly, so the result stays below 1.
float Rng::uniform() { return static_cast<float>(next() >> 40) / static_cast<float>(1ull << 24); }

float Rng::range(float lo, float hi) { return lo + (hi - lo) * uniform(); }

// A non-positive n gives 0 without advancing the state.
int Rng::below(int n) { return n <= 0 ? 0 : static_cast<int>(next() % static_cast<uint64_t>(n)); }

namespace {

float hashCell(int x, int y, uint32_t seed) {
  uint32_t h =
      static_cast<uint32_t>(x) * 0x8da6b343u ^ static_cast<uint32_t>(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return static_cast<float>(h & 0xffffff) / static_cast<float>(0xffffff);
}

float smooth(float t) { return t * t * (3 - 2 * t); }

}  // namespace

float valueNoise(float x, float y, uint32_t seed, int periodX) {
  float fx = std::floor(x), fy = std::floor(y);
  int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  float tx = smooth(x - fx), ty = smooth(y - fy);
  // The second modulo handles negatives: with period 4, cell -1 becomes 3 and cell 4 becomes 0, so
  // the edges join.
  auto wrap = [periodX](int v) { return periodX > 0 ? ((v % periodX) + periodX) % periodX : v; };
  float a = hashCell(wrap(ix), iy, seed), b = hashCell(wrap(ix + 1), iy, seed);
  float c = hashCell(wrap(ix), iy + 1, seed), d = hashCell(wrap(ix + 1), iy + 1, seed);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

float fbm(float x, float y, uint32_t seed, int octaves, int periodX) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += valueNoise(x, y, seed + i * 101u, periodX) * amp;
    norm += amp;
    amp *= 0.5f;
    x *= 2;
    y *= 2;
    // Doubling the period along with x keeps each octave tiling over the same original width.
    periodX *= 2;
  }
  // Three octaves weigh 0.5 + 0.25 + 0.125 = 0.875, and dividing by that restores the 0 to 1
  // range; octaves must be at least 1.
  return sum / norm;
}

}  // namespace artgen
