// The drawing layer over cairo: coverage, fill rules, strokes, masks, straight alpha, the PNG files
// against SDL_image, and SVG drawings through librsvg.
#include "tools/artgen/canvas.h"

#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "tools/artgen/compare.h"
#include "tools/artgen/image.h"
#include "tools/artgen/src/svg.h"
#include "tools/artgen/style.h"

namespace artgen {
namespace {

// Painted area in pixels: the summed alpha of `mask` filled white on a fresh w x h canvas.
float area(const Mask& mask, int w, int h) {
  Canvas c(w, h);
  c.fill(mask, solid(rgb(0xffffff)));
  Image img = c.toImage();
  float s = 0;
  for (size_t i = 3; i < img.rgba.size(); i += 4) s += img.rgba[i] / 255.0f;
  return s;
}
float area(const Path& p, int w, int h, FillRule rule = FillRule::NonZero) {
  return area(maskOf(p, rule), w, h);
}

float alphaAt(const Mask& mask, int w, int h, int x, int y) {
  Canvas c(w, h);
  c.fill(mask, solid(rgb(0xffffff)));
  return c.toImage().px(x, y)[3] / 255.0f;
}

TEST(Canvas, CoverageMatchesTheShapesArea) {
  struct Case {
    const char* name;
    Path path;
    float expected;
  };
  Path rect, circle, ellipse, offCanvas, rounded;
  rect.rect(10.25f, 7.5f, 30.5f, 12.75f);
  circle.circle({50, 50}, 20);
  ellipse.ellipse({40, 60}, 30, 9);
  offCanvas.rect(-20, 90, 60, 40);  // only 40 x 10 of it is on the 100 x 100 canvas
  rounded.roundRect(10, 10, 60, 40, 10);
  const Case cases[] = {
      {"rect at fractional edges", rect, 30.5f * 12.75f},
      {"circle", circle, 3.14159265f * 400},
      {"ellipse", ellipse, 3.14159265f * 270},
      {"clipped to the canvas", offCanvas, 400},
      {"rounded rect", rounded, 60 * 40 - (4 - 3.14159265f) * 100},
  };
  for (const auto& c : cases) EXPECT_NEAR(area(c.path, 100, 100), c.expected, c.expected * 0.01f) << c.name;
}

TEST(Canvas, EdgesAreAntiAliased) {
  // A half-pixel offset edge gives half coverage on the edge column and full coverage inside.
  Path p;
  p.rect(10.5f, 10, 20, 20);
  EXPECT_NEAR(alphaAt(maskOf(p), 64, 64, 10, 20), 0.5f, 0.02f);
  EXPECT_EQ(alphaAt(maskOf(p), 64, 64, 20, 20), 1.0f);
  EXPECT_EQ(alphaAt(maskOf(p), 64, 64, 9, 20), 0.0f);
  // A diagonal edge produces intermediate values, not a hard step.
  Path tri;
  tri.polygon({{0, 0}, {60, 0}, {0, 40}});
  Canvas c(64, 64);
  c.fill(tri, solid(rgb(0xffffff)));
  Image img = c.toImage();
  int partial = 0;
  for (size_t i = 3; i < img.rgba.size(); i += 4) partial += img.rgba[i] > 12 && img.rgba[i] < 243;
  EXPECT_GT(partial, 40);
}

TEST(Canvas, FillRulesDifferOnNestedContours) {
  Path nested;
  nested.rect(0, 0, 40, 40).rect(10, 10, 20, 20);  // same orientation
  EXPECT_NEAR(area(nested, 64, 64, FillRule::NonZero), 1600, 1);
  EXPECT_NEAR(area(nested, 64, 64, FillRule::EvenOdd), 1200, 1);
}

TEST(Canvas, StrokesHaveTheirWidthAndRoundCaps) {
  Path l;
  l.polyline({{20, 30}, {120, 30}});
  float w = 6;
  EXPECT_NEAR(area(strokePath(l, w), 160, 64), 100 * w + 3.14159f * 9, 6);
  // Overlapping pieces of a bent stroke are united, not counted twice or cancelled.
  Path bent;
  bent.polyline({{20, 20}, {60, 20}, {60, 60}});
  EXPECT_EQ(alphaAt(maskOf(strokePath(bent, 8)), 100, 100, 60, 20), 1.0f);
  EXPECT_NEAR(area(strokePath(bent, 8), 100, 100), 80 * 8 + 3.14159f * 16, 20);
  // Stroking a stroke widens it: the outline of a 6 px line drawn with a 4 px pen, with the line.
  EXPECT_NEAR(area(strokePath(strokePath(l, 6), 4), 160, 64), 100 * 10 + 3.14159f * 25, 8);
  // The bounds of a stroke include its pen.
  Rect b = strokePath(l, 6).bounds();
  EXPECT_FLOAT_EQ(b.x0, 17);
  EXPECT_FLOAT_EQ(b.y1, 33);
}

TEST(Canvas, MasksMultiplyCutAndUnite) {
  Path a, b;
  a.rect(0, 0, 40, 40);
  b.rect(20, 20, 40, 40);
  struct Case {
    const char* name;
    Mask m;
    float expected;
  };
  const Case cases[] = {
      {"intersect", maskIntersect(maskOf(a), maskOf(b)), 400},
      {"subtract", maskSubtract(maskOf(a), maskOf(b)), 1200},
      {"unite", maskUnite(maskOf(a), maskOf(b)), 2800},
      {"intersect then cut", maskSubtract(maskIntersect(maskOf(a), maskOf(b)), maskOf(b.translated(10, 10))),
       300},
      {"intersect with a cut mask",
       maskIntersect(maskOf(b), maskSubtract(maskOf(a), maskOf(b.translated(10, 10)))), 300},
      // Two 4 px bands of b's edge inside a, meeting at a round join.
      {"with a stroke", maskIntersect(maskOf(a), maskOf(strokePath(b, 4))), 2 * 22 * 4 - 16 - (4 - 3.14159f)},
  };
  for (const auto& c : cases) EXPECT_NEAR(area(c.m, 64, 64), c.expected, 2) << c.name;
  EXPECT_THROW(maskSubtract(maskOf(a), maskIntersect(maskOf(a), maskOf(b))), std::logic_error);
  // Opacity scales the coverage.
  Canvas c(8, 8);
  Path all;
  all.rect(0, 0, 8, 8);
  c.fill(maskIntersect(maskOf(all), maskOf(all)), solid(rgb(0xffffff)), 0.5f);
  EXPECT_NEAR(c.toImage().px(3, 3)[3], 128, 1);
}

TEST(Canvas, CompositesSourceOverAndHandsOutStraightAlpha) {
  Path all, left;
  all.rect(0, 0, 8, 8);
  left.rect(0, 0, 4, 8);
  Canvas c(8, 8);
  c.fill(all, solid(rgb(0xff0000)));
  c.fill(left, solid(rgb(0x0000ff, 0.5f)));
  Image img = c.toImage();
  const uint8_t* l = img.px(1, 1);
  const uint8_t* r = img.px(6, 1);
  EXPECT_NEAR(l[0], 128, 1);
  EXPECT_NEAR(l[2], 128, 1);
  EXPECT_EQ(l[3], 255);
  EXPECT_EQ(r[0], 255);
  EXPECT_EQ(r[2], 0);
  // A faint colour comes back as itself, not darkened by its alpha (to within what 8-bit
  // premultiplied pixels keep at a quarter alpha).
  Canvas faint(4, 4);
  faint.fill(all, solid(rgb(0x336699, 0.25f)));
  Image faintImg = faint.toImage();
  const uint8_t* f = faintImg.px(1, 1);
  EXPECT_NEAR(f[0], 0x33, 4);
  EXPECT_NEAR(f[1], 0x66, 4);
  EXPECT_NEAR(f[2], 0x99, 4);
  EXPECT_NEAR(f[3], 64, 1);
  // Erasing cuts a hole; untouched pixels stay.
  Canvas e(8, 8);
  e.fill(all, solid(rgb(0xffffff)));
  e.erase(maskOf(left));
  EXPECT_EQ(e.toImage().px(1, 1)[3], 0);
  EXPECT_EQ(e.toImage().px(6, 1)[3], 255);
}

TEST(Canvas, GradientsAndPerPixelPaintsFollowTheirStops) {
  Path all;
  all.rect(0, 0, 100, 4);
  Canvas c(100, 4);
  c.fill(all, linear({0, 0}, {100, 0}, {{0, rgb(0x000000)}, {1, rgb(0xffffff)}}));
  Image img = c.toImage();
  EXPECT_NEAR(img.px(0, 1)[0], 1, 2);
  EXPECT_NEAR(img.px(50, 1)[0], 129, 3);
  EXPECT_NEAR(img.px(99, 1)[0], 254, 2);
  Canvas r(40, 40);
  Path sq;
  sq.rect(0, 0, 40, 40);
  r.fill(sq, radial({20, 20}, 20, {{0, rgb(0xffffff)}, {1, rgb(0x000000)}}));
  EXPECT_GT(r.toImage().px(20, 20)[0], 240);
  EXPECT_LT(r.toImage().px(0, 0)[0], 10);  // beyond the radius the last stop holds
  Canvas f(10, 10);
  f.fill(sq, func([](float x, float) { return x < 5 ? rgb(0xff0000) : rgb(0x00ff00); }));
  EXPECT_EQ(f.toImage().px(2, 2)[0], 255);
  EXPECT_EQ(f.toImage().px(7, 2)[1], 255);
}

TEST(Png, RoundTripsThroughLibpngAndSdlImage) {
  Image img;
  img.w = 37;
  img.h = 23;
  Rng rng(7);
  for (int i = 0; i < img.w * img.h * 4; ++i) img.rgba.push_back(static_cast<uint8_t>(rng.below(256)));
  std::vector<uint8_t> png = encodePng(img);
  ASSERT_FALSE(png.empty());
  EXPECT_EQ(encodePng(img), png);

  auto ours = decodePng(png);
  ASSERT_TRUE(ours);
  EXPECT_EQ(ours->w, img.w);
  EXPECT_EQ(ours->rgba, img.rgba);

  SDL_RWops* rw = SDL_RWFromConstMem(png.data(), static_cast<int>(png.size()));
  SDL_Surface* raw = IMG_LoadPNG_RW(rw);
  SDL_RWclose(rw);
  ASSERT_NE(raw, nullptr) << IMG_GetError();
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->w, img.w);
  ASSERT_EQ(s->h, img.h);
  for (int y = 0; y < img.h; ++y)
    ASSERT_EQ(0, std::memcmp(static_cast<uint8_t*>(s->pixels) + y * s->pitch, img.px(0, y), img.w * 4)) << y;
  SDL_FreeSurface(s);

  std::vector<uint8_t> broken = png;
  broken.resize(broken.size() / 2);
  EXPECT_FALSE(decodePng(broken));
  EXPECT_FALSE(decodePng({'n', 'o', 't'}));
}

TEST(Noise, PeriodicNoiseWraps) {
  const int period = 8;
  for (float y : {0.3f, 2.7f, 5.1f})
    for (float x : {0.0f, 0.4f, 3.3f})
      EXPECT_FLOAT_EQ(fbm(x, y, 3, 3, period), fbm(x + period, y, 3, 3, period));
}

class SvgFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("artgen_svg_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string write(const std::string& name, const std::string& text) {
    std::string path = (dir_ / name).string();
    writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
    return path;
  }
  std::filesystem::path dir_;
};

TEST_F(SvgFiles, RenderAtTheCanvasSize) {
  // Drawn on a 10 x 10 view box, rendered into 40 x 40: the left half red, the right half empty.
  std::string path =
      write("half.svg",
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\" viewBox=\"0 0 10 10\">"
            "<rect width=\"5\" height=\"10\" fill=\"#ff0000\"/></svg>");
  Canvas c(40, 40);
  drawSvg(c, path);
  Image img = c.toImage();
  EXPECT_EQ(img.px(5, 20)[0], 255);
  EXPECT_EQ(img.px(5, 20)[3], 255);
  EXPECT_EQ(img.px(19, 20)[3], 255);
  EXPECT_EQ(img.px(21, 20)[3], 0);
  EXPECT_EQ(findSvgs(dir_.string()).at("half"), path);
}

TEST_F(SvgFiles, TextBrokenFilesAndMissingFilesFailNamingTheFile) {
  const std::pair<const char*, const char*> cases[] = {
      {"words.svg",
       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><text x=\"1\" "
       "y=\"9\">A</text></svg>"},
      {"broken.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" <rect"},
  };
  for (const auto& [name, text] : cases) {
    std::string path = write(name, text);
    Canvas c(10, 10);
    try {
      drawSvg(c, path);
      ADD_FAILURE() << name << " was accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
    }
  }
  Canvas c(10, 10);
  EXPECT_THROW(drawSvg(c, (dir_ / "none.svg").string()), std::runtime_error);
}

// A sprite moved from code to a file looks as it did: strokes, gradients, masks and cuts survive.
TEST_F(SvgFiles, ExportedDrawingsRenderLikeTheirCode) {
  auto defs = allSprites();
  int checked = 0;
  for (const char* id : {"trooper_gun", "letter_A", "wheel_3", "ui_coin", "engine_2"}) {
    auto it = std::find_if(defs.begin(), defs.end(), [&](const SpriteDef& d) { return d.id == id; });
    ASSERT_NE(it, defs.end()) << id;
    Canvas code(it->w, it->h);
    it->draw(code);
    Canvas file(it->w, it->h);
    drawSvg(file, write(std::string(id) + ".svg", exportSvg(*it)));
    PictureDiff d = comparePictures(file.toImage(), code.toImage());
    EXPECT_LE(d.maxChannel(), 1.0) << id;
    EXPECT_LE(d.coverageChange(), 0.01) << id;
    ++checked;
  }
  EXPECT_EQ(checked, 5);
  // Drawings with no SVG form say so instead of writing something else.
  auto cut =
      std::find_if(defs.begin(), defs.end(), [](const SpriteDef& d) { return d.id == "crate_piece_0"; });
  ASSERT_NE(cut, defs.end());
  EXPECT_THROW(exportSvg(*cut), std::runtime_error);
}

}  // namespace
}  // namespace artgen
