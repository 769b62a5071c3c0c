// The rasterizer's coverage, fill rules and strokes, and the PNG codec against SDL_image.
#include "tools/artgen/raster.h"

#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tools/artgen/png.h"
#include "tools/artgen/style.h"

namespace artgen {
namespace {

// Sums coverage, so the result is an area in pixels. Pixels outside the mask's box are zero, so
// summing the box alone is enough.
float area(const Mask& m) {
  float s = 0;
  for (float v : m.a) s += v;
  return s;
}

TEST(Raster, CoverageMatchesTheShapesArea) {
  struct Case {
    const char* name;
    Path path;
    float expected;
  };
  Path rect, circle, ellipse, offCanvas;
  rect.rect(10.25f, 7.5f, 30.5f, 12.75f);
  circle.circle({50, 50}, 20);
  ellipse.ellipse({40, 60}, 30, 9);
  offCanvas.rect(-20, 90, 60, 40);  // only 40 x 10 of it is on the 100 x 100 canvas
  const Case cases[] = {
      {"rect at fractional edges", rect, 30.5f * 12.75f},
      {"circle", circle, 3.14159265f * 400},
      {"ellipse", ellipse, 3.14159265f * 270},
      {"clipped to the canvas", offCanvas, 400},
  };
  for (const auto& c : cases) {
    Mask m = rasterize(c.path, 100, 100);
    EXPECT_NEAR(area(m), c.expected, c.expected * 0.01f) << c.name;
    for (float v : m.a) ASSERT_TRUE(v >= 0 && v <= 1) << c.name;
  }
}

TEST(Raster, EdgesAreAntiAliased) {
  // A half-pixel offset edge gives half coverage on the edge column and full coverage inside.
  Path p;
  p.rect(10.5f, 10, 20, 20);
  Mask m = rasterize(p, 64, 64);
  EXPECT_NEAR(m.at(10, 20), 0.5f, 0.01f);
  EXPECT_NEAR(m.at(20, 20), 1.0f, 1e-4f);
  EXPECT_EQ(m.at(9, 20), 0.0f);
  // A diagonal edge produces intermediate values, not a hard step.
  Path tri;
  tri.polygon({{0, 0}, {60, 0}, {0, 40}});
  Mask t = rasterize(tri, 64, 64);
  int partial = 0;
  // The two legs lie on pixel boundaries, so partial pixels come from the slanted side alone,
  // which crosses 80 pixels.
  for (float v : t.a) partial += v > 0.05f && v < 0.95f;
  EXPECT_GT(partial, 40);
}

TEST(Raster, FillRulesDifferOnNestedContours) {
  Path nested;
  nested.rect(0, 0, 40, 40).rect(10, 10, 20, 20);  // same orientation
  // The inner square has winding number 2, which non-zero fills like the rest: 40 x 40 = 1600.
  // Even-odd leaves it empty: 1600 - 20 x 20 = 1200.
  EXPECT_NEAR(area(rasterize(nested, 64, 64, FillRule::NonZero)), 1600, 1);
  EXPECT_NEAR(area(rasterize(nested, 64, 64, FillRule::EvenOdd)), 1200, 1);
}

TEST(Raster, StrokesHaveTheirWidthAndRoundCaps) {
  Path l;
  l.polyline({{20, 30}, {120, 30}});
  float w = 6;
  EXPECT_NEAR(area(rasterize(strokePath(l, w), 160, 64)), 100 * w + 3.14159f * 9, 6);
  // Overlapping pieces of a bent stroke are united, not counted twice or cancelled.
  Path bent;
  bent.polyline({{20, 20}, {60, 20}, {60, 60}});
  Mask m = rasterize(strokePath(bent, 8), 100, 100);
  for (float v : m.a) ASSERT_LE(v, 1.0f);
  // This pixel sits at the bend, inside both the second segment and the round join; cancelling
  // overlaps would empty it.
  EXPECT_NEAR(m.at(60, 20), 1.0f, 1e-3f);
  // Two 40-long segments of width 8 plus two half-disc caps make 690.3. The sum ignores the
  // overlap inside the bend (-16) and the rounded outer corner (+12.6), which the tolerance
  // absorbs.
  EXPECT_NEAR(area(m), 80 * 8 + 3.14159f * 16, 20);
}

TEST(Raster, CanvasCompositesSourceOver) {
  Canvas c(8, 8);
  c.fill(rasterize(
             [] {
               Path p;
               p.rect(0, 0, 8, 8);
               return p;
             }(),
             8, 8),
         solid(rgb(0xff0000)));
  c.fill(rasterize(
             [] {
               Path p;
               p.rect(0, 0, 4, 8);
               return p;
             }(),
             8, 8),
         solid(rgb(0x0000ff, 0.5f)));
  Image img = c.toImage();
  const uint8_t* left = img.px(1, 1);
  const uint8_t* right = img.px(6, 1);
  // Half-opaque blue over opaque red leaves 0.5 of each, and 0.5 x 255 = 127.5 rounds to 128.
  // Alpha stays full: 0.5 + 0.5 x 1 = 1.
  EXPECT_EQ(left[0], 128);
  EXPECT_EQ(left[2], 128);
  EXPECT_EQ(left[3], 255);
  EXPECT_EQ(right[0], 255);
  EXPECT_EQ(right[2], 0);
}

TEST(Png, RoundTripsThroughOurDecoderAndSdlImage) {
  Image img;
  img.w = 37;
  img.h = 23;
  Rng rng(7);
  for (int i = 0; i < img.w * img.h * 4; ++i) img.rgba.push_back(static_cast<uint8_t>(rng.below(256)));
  std::vector<uint8_t> png = encodePng(img);
  EXPECT_EQ(encodePng(img), png);

  auto ours = decodePng(png);
  ASSERT_TRUE(ours);
  EXPECT_EQ(ours->w, img.w);
  EXPECT_EQ(ours->rgba, img.rgba);

  // The stream reads straight from `png` without copying it, so the vector must stay alive and
  // unchanged until the stream is closed.
  SDL_RWops* rw = SDL_RWFromConstMem(png.data(), static_cast<int>(png.size()));
  SDL_Surface* raw = IMG_LoadPNG_RW(rw);
  SDL_RWclose(rw);
  ASSERT_NE(raw, nullptr) << IMG_GetError();
  // RGBA32 means byte order R, G, B, A on either endianness, which matches Image and lets rows be
  // compared as raw bytes.
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->w, img.w);
  ASSERT_EQ(s->h, img.h);
  // A surface row may be longer than its pixels, so each row is located by pitch instead of
  // comparing one block.
  for (int y = 0; y < img.h; ++y)
    ASSERT_EQ(0, std::memcmp(static_cast<uint8_t*>(s->pixels) + y * s->pitch, img.px(0, y), img.w * 4)) << y;
  SDL_FreeSurface(s);

  std::vector<uint8_t> broken = png;
  broken.resize(broken.size() / 2);
  EXPECT_FALSE(decodePng(broken));
}

// Shifts x by one period while y stays fixed, so horizontal wrapping is what gets checked.
TEST(Noise, PeriodicNoiseWraps) {
  const int period = 8;
  for (float y : {0.3f, 2.7f, 5.1f})
    for (float x : {0.0f, 0.4f, 3.3f})
      EXPECT_FLOAT_EQ(fbm(x, y, 3, 3, period), fbm(x + period, y, 3, 3, period));
}

}  // namespace
}  // namespace artgen
