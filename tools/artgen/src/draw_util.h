// Private helpers for the sprite drawing files.
#pragma once

#include <cmath>
#include <initializer_list>
#include <vector>

#include "tools/artgen/atlas.h"
#include "tools/artgen/canvas.h"
#include "tools/artgen/palette.h"
#include "tools/artgen/style.h"

namespace artgen {

constexpr float kPi = 3.14159265358979f;

inline Path poly(std::initializer_list<Vec2> pts) {
  Path p;
  p.polygon(std::vector<Vec2>(pts));
  return p;
}
inline Path line(std::initializer_list<Vec2> pts) {
  Path p;
  p.polyline(std::vector<Vec2>(pts));
  return p;
}
inline Path circle(Vec2 c, float r) {
  Path p;
  p.circle(c, r);
  return p;
}
inline Path ellipse(Vec2 c, float rx, float ry) {
  Path p;
  p.ellipse(c, rx, ry);
  return p;
}
inline Path roundRect(float x, float y, float w, float h, float r) {
  Path p;
  p.roundRect(x, y, w, h, r);
  return p;
}
inline Path rectPath(float x, float y, float w, float h) {
  Path p;
  p.rect(x, y, w, h);
  return p;
}
// A regular polygon or a star: `n` points alternating between radius r0 and r1.
inline Path star(Vec2 c, int n, float r0, float r1, float rot = 0) {
  std::vector<Vec2> pts;
  for (int i = 0; i < n * 2; ++i) {
    float a = rot + kPi * i / n;
    float r = (i % 2 == 0) ? r0 : r1;
    pts.push_back({c.x + std::cos(a) * r, c.y + std::sin(a) * r});
  }
  Path p;
  p.polygon(pts);
  return p;
}
// A gear: `teeth` teeth between radius rIn and rOut.
inline Path gear(Vec2 c, int teeth, float rIn, float rOut, float rot = 0) {
  std::vector<Vec2> pts;
  for (int i = 0; i < teeth; ++i) {
    float a = rot + 2 * kPi * i / teeth, s = 2 * kPi / teeth;
    for (auto [f, r] : {std::pair{0.0f, rIn}, {0.18f, rOut}, {0.5f, rOut}, {0.68f, rIn}})
      pts.push_back({c.x + std::cos(a + f * s) * r, c.y + std::sin(a + f * s) * r});
  }
  Path p;
  p.polygon(pts);
  return p;
}

// Scattered rust or dirt blobs inside `clip`.
inline void spots(Canvas& c, const Mask& clip, Rng& rng, Rect area, int count, float rmin, float rmax,
                  Color col, float opacity) {
  for (int i = 0; i < count; ++i) {
    Vec2 p{rng.range(area.x0, area.x1), rng.range(area.y0, area.y1)};
    float r = rng.range(rmin, rmax);
    fillClipped(c, ellipse(p, r, r * rng.range(0.5f, 1.0f)), clip, solid(col), opacity);
  }
}

// A thin dark line for seams and panel gaps.
inline void seam(Canvas& c, const Path& p, float w = 2.0f, float opacity = 0.7f) {
  c.stroke(p, w, solid(rgb(pal::kInk)), opacity);
}

inline SpriteDef sprite(std::string id, int w, int h, float ppu, Group g, std::function<void(Canvas&)> fn,
                        Vec2 pivot = {0.5f, 0.5f}) {
  SpriteDef d;
  d.id = std::move(id);
  d.w = w;
  d.h = h;
  d.ppu = ppu;
  d.group = g;
  d.pivot = pivot;
  d.draw = std::move(fn);
  return d;
}

// A sprite drawn as a file, art/<id>.svg, rendered at w x h pixels; its size, pivot and pixels
// per unit are set here like any other sprite's.
inline SpriteDef svgSprite(std::string id, int w, int h, float ppu, Group g, Vec2 pivot = {0.5f, 0.5f}) {
  return sprite(std::move(id), w, h, ppu, g, nullptr, pivot);
}

// The stage colours of upgradeable parts, from rusty junk (0) to chrome and gold (5).
inline uint32_t stageColour(int stage) {
  const uint32_t c[6] = {pal::kRust, pal::kOlive, pal::kSteel, 0x3f6fa0, pal::kRed, pal::kChrome};
  return c[stage];
}
inline uint32_t stageAccent(int stage) {
  const uint32_t c[6] = {pal::kBrown,  pal::kOliveLight, pal::kSteelLight,
                         pal::kOrange, pal::kGold,       pal::kGold};
  return c[stage];
}

// Centre lines of the chunky letters on a 4 x 6 grid (y down), shared by the letter sprites and
// badges that spell words.
std::vector<std::vector<Vec2>> letterStrokes(char ch);
// Draws `text` (A-Z) in metal letters of cell height `h` starting at `origin` (top-left).
void metalText(Canvas& c, const char* text, Vec2 origin, float h, uint32_t fill, float outline);

void addVehicleSprites(std::vector<SpriteDef>& out);
void addPartSprites(std::vector<SpriteDef>& out);
void addFigureSprites(std::vector<SpriteDef>& out);
void addWorldSprites(std::vector<SpriteDef>& out);
void addUiSprites(std::vector<SpriteDef>& out);
void addLetterSprites(std::vector<SpriteDef>& out);

}  // namespace artgen
