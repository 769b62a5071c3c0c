// Obstacles, tower blocks, the ground, sky and parallax strips, and particles.
#include <string>

#include "tools/artgen/src/draw_util.h"

namespace artgen {
namespace {

// ------------------------------------------------------------------ obstacles (128 px per metre)

void woodGrain(Canvas& c, const Mask& m, Rect r, uint32_t seed, bool horizontal) {
  Rng rng(seed);
  int n = static_cast<int>((horizontal ? r.height() : r.width()) / 6);
  for (int i = 0; i < n; ++i) {
    float t = rng.range(0.05f, 0.95f);
    Path g = horizontal ? line({{r.x0 + rng.range(0, 20), r.y0 + r.height() * t},
                                {r.x1 - rng.range(0, 20), r.y0 + r.height() * t + rng.range(-2, 2)}})
                        : line({{r.x0 + r.width() * t, r.y0 + rng.range(0, 10)},
                                {r.x0 + r.width() * t + rng.range(-2, 2), r.y1 - rng.range(0, 10)}});
    c.fill(maskIntersect(c.mask(strokePath(g, 1.5f)), m), solid(rgb(pal::kBrown)), 0.5f);
  }
}

// The crate at 104 x 104, offset by (ox, oy).
void crateAt(Canvas& c, float ox, float oy) {
  Style frame = style(pal::kWood, 3);
  Mask m = shape(c, rectPath(ox + 4, oy + 4, 96, 96), frame);
  woodGrain(c, m, {ox + 4, oy + 4, ox + 100, oy + 100}, 801, true);
  // Inner panel, darker, with the diagonal brace.
  Mask inner = c.mask(rectPath(ox + 18, oy + 18, 68, 68));
  c.fill(inner, solid(rgb(pal::kBrownLight)));
  woodGrain(c, inner, {ox + 18, oy + 18, ox + 86, oy + 86}, 802, true);
  c.fill(inner, linear({0, oy + 18}, {0, oy + 86}, {{0, rgb(0x000000, 0.3f)}, {0.25f, rgb(0x000000, 0.0f)}}));
  seam(c, rectPath(ox + 18, oy + 18, 68, 68), 2.5f, 0.8f);
  Path brace = poly({{ox + 18, oy + 76},
                     {ox + 76, oy + 18},
                     {ox + 86, oy + 18},
                     {ox + 86, oy + 28},
                     {ox + 28, oy + 86},
                     {ox + 18, oy + 86}});
  Style bs = style(pal::kWood, 2.5f);
  bs.highlightSize = 2;
  shape(c, brace, bs);
  for (auto [x, y] : {std::pair{10.0f, 10.0f}, {94.0f, 10.0f}, {10.0f, 94.0f}, {94.0f, 94.0f}})
    rivet(c, {ox + x, oy + y}, 3);
}

void cratePiece(Canvas& c, int i) {
  // Each piece is one quarter of the crate, torn along a jagged line.
  const float ox[4] = {0, -44, 0, -44}, oy[4] = {0, 0, -44, -44};
  crateAt(c, ox[i] + 4, oy[i] + 4);
  std::vector<Vec2> cut;
  Rng rng(810 + i);
  // Jagged outline of a 60 x 60 piece.
  const int n = 6;
  for (int k = 0; k <= n; ++k)
    cut.push_back({4 + 52.0f * k / n, 4 + ((i / 2) ? 0 : 0) + (k % 2) * rng.range(0, 3)});
  for (int k = 1; k <= n; ++k) cut.push_back({56 - (k % 2) * rng.range(0, 6), 4 + 52.0f * k / n});
  for (int k = 1; k <= n; ++k) cut.push_back({56 - 52.0f * k / n, 56 - (k % 2) * rng.range(0, 6)});
  for (int k = 1; k < n; ++k) cut.push_back({4 + (k % 2) * rng.range(0, 3), 56 - 52.0f * k / n});
  Path piece;
  piece.polygon(cut);
  Path outside = rectPath(0, 0, 64, 64);
  outside.append(piece);
  c.erase(c.mask(outside, FillRule::EvenOdd));
  c.stroke(piece, 2.5f, solid(rgb(pal::kInk)), 0.9f);
}

void plank(Canvas& c) {
  Mask m = shape(c, roundRect(4, 4, 200, 20, 3), style(pal::kWood, 3));
  woodGrain(c, m, {4, 4, 204, 24}, 820, true);
  c.fill(maskIntersect(c.mask(ellipse({140, 14}, 6, 3)), m), solid(rgb(pal::kBrown)), 0.8f);
  for (float x : {14.0f, 194.0f}) rivet(c, {x, 14}, 2.5f);
}

// The post a level saw hangs from: a riveted steel girder with hazard stripes at its head.
void sawPost(Canvas& c) {
  Mask m = shape(c, roundRect(3, 3, 26, 404, 3), style(pal::kSteel, 3));
  c.fill(m, linear({3, 0}, {29, 0},
                   {{0, rgb(0x000000, 0.3f)}, {0.4f, rgb(0xffffff, 0.15f)}, {1, rgb(0x000000, 0.35f)}}));
  for (int i = 0; i < 6; ++i)
    fillClipped(c,
                poly({{0, 14.0f + i * 16}, {32, 2.0f + i * 16}, {32, 10.0f + i * 16}, {0, 22.0f + i * 16}}),
                m, solid(rgb(i % 2 ? pal::kInk : pal::kGold)), 0.9f);
  for (float y = 120; y < 400; y += 40) rivet(c, {16, y}, 2.5f);
}

void barrel(Canvas& c) {
  Path b;
  b.moveTo({10, 8}).quadTo({40, 2}, {70, 8}).quadTo({76, 56}, {70, 104}).quadTo({40, 110}, {10, 104});
  b.quadTo({4, 56}, {10, 8}).close();
  Style s = style(pal::kRed, 3);
  Mask m = shape(c, b, s);
  // Round shading across the drum.
  c.fill(m, linear({6, 0}, {74, 0},
                   {{0, rgb(0x000000, 0.35f)},
                    {0.3f, rgb(0xffffff, 0.18f)},
                    {0.45f, rgb(0xffffff, 0.0f)},
                    {1, rgb(0x000000, 0.4f)}}));
  Rng rng(830);
  spots(c, m, rng, {6, 4, 74, 108}, 16, 2, 8, rgb(pal::kRustDark), 0.6f);
  for (float y : {30.0f, 78.0f}) {
    fillClipped(c, rectPath(0, y - 4, 80, 8), m, solid(rgb(pal::kRustDark)), 0.9f);
    fillClipped(c, rectPath(0, y - 4, 80, 2), m, solid(rgb(0xffffff)), 0.25f);
  }
  // Hazard label.
  shape(c, poly({{40, 42}, {52, 62}, {28, 62}}), style(pal::kGold, 2));
  c.fill(rectPath(39, 48, 2.5f, 8), solid(rgb(pal::kInk)));
  c.fill(rectPath(39, 58, 2.5f, 2.5f), solid(rgb(pal::kInk)));
}

void stone(Canvas& c, int i) {
  Rng rng(840 + i);
  float w = c.width(), h = c.height();
  Vec2 o{w / 2, h / 2 + 2};
  std::vector<Vec2> pts;
  int n = 9 + i * 2;
  for (int k = 0; k < n; ++k) {
    float a = 2 * kPi * k / n;
    float r = rng.range(0.78f, 1.0f);
    pts.push_back({o.x + std::cos(a) * (w / 2 - 5) * r, o.y + std::sin(a) * (h / 2 - 6) * r});
  }
  Path p;
  p.polygon(pts);
  Style s = style(i == 1 ? 0x8a8378 : pal::kSteel, 3);
  s.gradient = 0.3f;
  s.highlightSize = 5;
  s.shadowSize = 7;
  Mask m = shape(c, p, s);
  spots(c, m, rng, {0, 0, w, h}, 6, 2, 5, rgb(pal::kSteelDark), 0.4f);
  spots(c, m, rng, {0, 0, w, h * 0.6f}, 4, 2, 4, rgb(0xffffff), 0.2f);
  seam(c,
       line({{o.x - w * 0.2f, o.y - h * 0.1f}, {o.x, o.y + h * 0.05f}, {o.x + w * 0.12f, o.y + h * 0.25f}}),
       1.8f, 0.5f);
}

void towerBlock(Canvas& c, int i) {
  float w = c.width(), h = c.height();
  if (i == 0) {  // concrete block, 1 m x 0.5 m
    Mask m = shape(c, roundRect(3, 3, w - 6, h - 6, 4), style(0x9a958c, 3));
    Rng rng(850);
    spots(c, m, rng, {0, 0, w, h}, 14, 1.5f, 4, rgb(pal::kSteelDark), 0.35f);
    seam(c, line({{20, 3}, {30, 20}, {26, 34}}), 1.5f, 0.5f);
    fillClipped(c, rectPath(0, h - 16, w, 6), m, solid(rgb(pal::kOrange)), 0.7f);
  } else if (i == 1) {  // wooden beam, 2 m x 0.25 m
    Mask m = shape(c, roundRect(3, 3, w - 6, h - 6, 3), style(pal::kBrownLight, 3));
    woodGrain(c, m, {3, 3, w - 3, h - 3}, 851, true);
    for (float x : {14.0f, w / 2, w - 14}) rivet(c, {x, h / 2}, 3);
  } else {  // steel girder, 2 m x 0.3 m, with lattice holes
    Mask m = shape(c, rectPath(3, 3, w - 6, h - 6), style(pal::kRustLight, 3));
    for (int k = 0; k < 8; ++k) {
      float x = 12 + k * (w - 24) / 8;
      Path hole = poly({{x + 4, 12}, {x + 26, 12}, {x + 15, h - 12}});
      if (k % 2) hole = poly({{x + 4, h - 12}, {x + 26, h - 12}, {x + 15, 12}});
      c.fill(strokePath(hole, 3), solid(rgb(pal::kInk)));
      c.erase(c.mask(hole));
    }
    fillClipped(c, rectPath(0, 3, w, 6), m, solid(rgb(pal::kRust)));
    fillClipped(c, rectPath(0, h - 9, w, 6), m, solid(rgb(pal::kRust)));
  }
}

// ------------------------------------------------------------------ ground, sky, parallax (64 px per metre)

// Draws `draw(dx)` three times, shifted by -W, 0 and +W, so shapes crossing an edge wrap around.
template <typename F>
void wrapped(float W, F draw) {
  for (float dx : {-W, 0.0f, W}) draw(dx);
}

void ground(Canvas& c) {
  const int W = c.width(), H = c.height();
  c.fill(rectPath(0, 0, W, H), func([=](float x, float y) {
           float n = fbm(x / 32, y / 32, 901, 4, W / 32);
           float n2 = valueNoise(x / 6, y / 6, 902, W / 6);
           Color base = mix(rgb(pal::kBrown), rgb(pal::kBrownLight), n);
           base = mix(base, rgb(pal::kBrownDark), std::max(0.0f, n2 - 0.6f) * 1.5f);
           return base;
         }));
  Rng rng(903);
  for (int i = 0; i < 26; ++i) {
    float x = rng.range(0, W), y = rng.range(8, H - 8), r = rng.range(3, 9);
    uint32_t col = rng.below(3) == 0 ? pal::kRustLight : (rng.below(2) ? pal::kSteel : 0x8a8378);
    wrapped(W, [&](float dx) {
      Style s = style(col, 1.5f);
      s.outline = rgb(pal::kBrownDark);
      shape(c, ellipse({x + dx, y}, r, r * 0.7f), s);
    });
  }
}

void groundEdge(Canvas& c) {
  const int W = c.width(), H = c.height();
  // Dirt fading into the ground texture below, grass on top.
  c.fill(rectPath(0, 20, W, H - 20),
         linear({0, 20}, {0, static_cast<float>(H)}, {{0, rgb(pal::kBrownDark)}, {1, rgb(pal::kBrown)}}));
  Path grass;
  grass.moveTo({0, 26});
  const int blades = 64;
  for (int i = 0; i < blades; ++i) {
    float x0 = W * static_cast<float>(i) / blades, x1 = W * (i + 1.0f) / blades;
    float h = 6 + 10 * valueNoise(i * 0.7f, 0, 904, 0);
    if (i == 0 || i == blades - 1) h = 10;  // edges meet at the same height
    grass.lineTo({x0 + (x1 - x0) * 0.5f, 18 - h});
    grass.lineTo({x1, 18});
  }
  grass.lineTo({static_cast<float>(W), 26});
  for (int i = blades; i >= 0; --i) {
    float x = W * static_cast<float>(i) / blades;
    grass.lineTo({x, 28 + 4 * std::sin(2 * kPi * x / W * 4)});
  }
  grass.close();
  c.fill(grass, linear({0, 0}, {0, 30},
                       {{0, rgb(pal::kOliveLight)}, {0.6f, rgb(pal::kGrass)}, {1, rgb(pal::kOlive)}}));
  c.fill(rectPath(0, 24, W, 3), solid(rgb(pal::kOliveDark)), FillRule::NonZero, 0.6f);
}

void sky(Canvas& c) {
  const int W = c.width(), H = c.height();
  c.fill(rectPath(0, 0, W, H),
         linear({0, 0}, {0, static_cast<float>(H)},
                {{0, rgb(pal::kSkyTop)}, {0.6f, rgb(pal::kSky)}, {1, rgb(pal::kSkyHaze)}}));
  Rng rng(910);
  for (int i = 0; i < 5; ++i) {
    float x = rng.range(0, W), y = rng.range(60, H * 0.55f), s = rng.range(0.7f, 1.3f);
    wrapped(W, [&](float dx) {
      Path cloud;
      for (int k = 0; k < 5; ++k)
        cloud.circle({x + dx + (k - 2) * 22 * s, y - (k == 1 || k == 3 ? 12 : (k == 2 ? 22 : 0)) * s},
                     (k == 2 ? 30 : 22) * s);
      cloud.append(roundRect(x + dx - 66 * s, y - 6 * s, 132 * s, 26 * s, 13 * s));
      c.fill(cloud.translated(0, 6), solid(rgb(pal::kSky)), FillRule::NonZero, 0.5f);
      c.fill(cloud, solid(rgb(0xffffff)), FillRule::NonZero, 0.8f);
    });
  }
}

// A horizontally periodic skyline: sum of sines with whole numbers of periods across the strip.
float ridge(float x, float W, float base, float amp, uint32_t seed) {
  Rng rng(seed);
  float y = base;
  for (int k = 1; k <= 4; ++k) {
    float ph = rng.range(0, 2 * kPi);
    y += amp / k * std::sin(2 * kPi * x / W * (k * 2 - 1) + ph);
  }
  return y;
}

void hills(Canvas& c) {
  const float W = c.width(), H = c.height();
  for (int layer = 0; layer < 2; ++layer) {
    Path p;
    p.moveTo({0, H});
    for (int i = 0; i <= 128; ++i) {
      float x = W * i / 128;
      p.lineTo({x, ridge(x, W, layer == 0 ? 120 : 190, layer == 0 ? 60 : 40, 920 + layer)});
    }
    p.lineTo({W, H}).close();
    uint32_t col = layer == 0 ? 0x8fa98a : 0x7d9a5a;
    c.fill(p, linear({0, 60}, {0, H}, {{0, shade(rgb(col), 0.1f)}, {1, shade(rgb(col), -0.15f)}}));
    c.stroke(p, 3, solid(shade(rgb(col), -0.35f)), 0.6f);
  }
}

void scrapPiles(Canvas& c) {
  const float W = c.width(), H = c.height();
  Rng rng(930);
  Color col = rgb(0x8c6d57);
  for (int i = 0; i < 7; ++i) {
    float x = W * i / 7 + rng.range(0, 50), w = rng.range(110, 170), top = rng.range(70, 130);
    wrapped(W, [&](float dx) {
      Path pile;
      pile.moveTo({x + dx - w, H}).quadTo({x + dx - w * 0.4f, top - 10}, {x + dx, top});
      pile.quadTo({x + dx + w * 0.4f, top - 10}, {x + dx + w, H}).close();
      c.fill(pile, solid(col));
      // Junk sticking out: a tyre, a car shell, a pipe.
      c.fill(circle({x + dx - w * 0.3f, top + 30}, 16), solid(shade(col, -0.25f)));
      c.fill(circle({x + dx - w * 0.3f, top + 30}, 7), solid(shade(col, 0.15f)));
      c.fill(poly({{x + dx + 10, top + 16},
                   {x + dx + 30, top - 4},
                   {x + dx + 70, top - 2},
                   {x + dx + 84, top + 24}}),
             solid(shade(col, -0.15f)));
      c.stroke(line({{x + dx - 20, top + 10}, {x + dx - 50, top - 30}}), 6, solid(shade(col, -0.3f)));
    });
  }
  c.fill(rectPath(0, H - 30, W, 30), solid(shade(col, -0.1f)));
}

void fences(Canvas& c) {
  const float W = c.width(), H = c.height();
  const int posts = 8;
  float step = W / posts;
  // Corrugated sheets between posts, every other one rusty, some leaning.
  for (int i = 0; i < posts; ++i) {
    float x = i * step;
    Rng rng(940 + i);
    float top = 40 + rng.range(0, 30);
    uint32_t col = i % 2 ? pal::kRust : pal::kSteel;
    Path sheet =
        poly({{x + 6, top}, {x + step - 6, top + rng.range(-8, 8)}, {x + step - 6, H - 10}, {x + 6, H - 10}});
    Style s = style(col, 3);
    s.outline = rgb(pal::kInk);
    Mask m = shape(c, sheet, s);
    for (float cx = x + 12; cx < x + step - 8; cx += 12)
      fillClipped(c, rectPath(cx, 0, 5, H), m, solid(rgb(0x000000)), 0.18f);
    spots(c, m, rng, {x, top, x + step, H}, 6, 3, 8, rgb(pal::kRustDark), 0.5f);
  }
  for (int i = 0; i <= posts; ++i) {
    float x = i * step;
    wrapped(W, [&](float dx) {
      if (x + dx < -20 || x + dx > W + 20) return;
      shape(c, rectPath(x + dx - 6, 24, 12, H - 24), style(pal::kBrown, 3));
    });
  }
  // Barbed wire along the top.
  Path wire;
  for (int i = 0; i <= 64; ++i) {
    float x = W * i / 64;
    wire.lineTo({x, 30 + 3 * std::sin(2 * kPi * x / step)});
  }
  c.stroke(wire, 2, solid(rgb(pal::kInk)), 0.9f);
}

// ------------------------------------------------------------------ particles (64 px per metre, near white)

void softDot(Canvas& c) {
  float r = c.width() / 2.0f;
  c.fill(circle({r, r}, r),
         radial({r, r}, r, {{0, rgb(0xffffff)}, {0.35f, rgb(0xffffff, 0.85f)}, {1, rgb(0xffffff, 0)}}));
}

void spark(Canvas& c) {
  float w = c.width(), h = c.height();
  c.fill(ellipse({w / 2, h / 2}, w / 2, h / 2),
         radial({w / 2, h / 2}, w / 2,
                {{0, rgb(0xffffff)}, {0.3f, rgb(0xfff4c8, 0.9f)}, {1, rgb(0xffe08a, 0)}}));
  c.fill(ellipse({w / 2, h / 2}, w * 0.35f, h * 0.18f), solid(rgb(0xffffff)));
}

void dirt(Canvas& c) {
  Rng rng(960);
  std::vector<Vec2> pts;
  for (int k = 0; k < 9; ++k) {
    float a = 2 * kPi * k / 9, r = rng.range(7, 11);
    pts.push_back({12 + std::cos(a) * r, 12 + std::sin(a) * r});
  }
  Path p;
  p.polygon(pts);
  Style s = style(0xd8d2c8, 1.5f);
  s.outline = rgb(0x6a625a);
  shape(c, p, s);
  c.fill(circle({9, 10}, 2), solid(rgb(0xa8a095)));
  c.fill(circle({15, 14}, 1.5f), solid(rgb(0xa8a095)));
}

void smoke(Canvas& c) {
  float r = c.width() / 2.0f;
  Path puff;
  puff.circle({r, r + 4}, r * 0.6f).circle({r - 12, r + 8}, r * 0.45f).circle({r + 12, r + 6}, r * 0.45f);
  puff.circle({r + 2, r - 10}, r * 0.45f);
  c.fill(puff, radial({r, r}, r,
                      {{0, rgb(0xffffff, 0.9f)}, {0.7f, rgb(0xf0f0f0, 0.7f)}, {1, rgb(0xe0e0e0, 0.2f)}}));
  c.fill(circle({r - 6, r - 8}, r * 0.3f), solid(rgb(0xffffff)), FillRule::NonZero, 0.35f);
}

void flame(Canvas& c) {
  float w = c.width(), h = c.height();
  Path f;
  f.moveTo({w / 2, 2}).cubicTo({w * 0.7f, h * 0.3f}, {w - 2, h * 0.55f}, {w - 4, h * 0.7f});
  f.cubicTo({w - 6, h - 2}, {6, h - 2}, {4, h * 0.7f})
      .cubicTo({4, h * 0.5f}, {w * 0.3f, h * 0.35f}, {w / 2, 2})
      .close();
  c.fill(f, radial({w / 2, h * 0.72f}, h * 0.7f,
                   {{0, rgb(0xffffff)}, {0.45f, rgb(0xfff0c0, 0.95f)}, {1, rgb(0xffd080, 0.3f)}}));
}

void bloodDrop(Canvas& c) {
  float w = c.width(), h = c.height();
  Path d;
  d.moveTo({w / 2, 1}).cubicTo({w * 0.6f, h * 0.3f}, {w - 2, h * 0.5f}, {w - 2, h * 0.68f});
  d.arcTo({w / 2, h * 0.68f}, w / 2 - 2, h * 0.3f, 0, kPi)
      .cubicTo({2, h * 0.5f}, {w * 0.4f, h * 0.3f}, {w / 2, 1});
  d.close();
  Style s = style(0xf4f0ee, 0);
  s.gradient = 0.15f;
  shape(c, d, s);
  c.fill(ellipse({w * 0.38f, h * 0.62f}, 2.5f, 4), solid(rgb(0xffffff)));
}

}  // namespace

void addWorldSprites(std::vector<SpriteDef>& out) {
  out.push_back(sprite("crate", 104, 104, 128, Group::World, [](Canvas& c) { crateAt(c, 0, 0); }));
  for (int i = 0; i < 4; ++i)
    out.push_back(sprite("crate_piece_" + std::to_string(i), 60, 60, 128, Group::World,
                         [i](Canvas& c) { cratePiece(c, i); }));
  out.push_back(sprite("plank", 208, 28, 128, Group::World, plank));
  out.push_back(sprite("barrel", 80, 112, 128, Group::World, barrel));
  out.push_back(sprite("saw_post", 32, 410, 128, Group::World, sawPost));
  const int sw[3] = {64, 92, 124}, sh[3] = {52, 70, 86};
  for (int i = 0; i < 3; ++i)
    out.push_back(sprite("stone_" + std::to_string(i), sw[i], sh[i], 128, Group::World,
                         [i](Canvas& c) { stone(c, i); }));
  const int tw[3] = {128, 256, 256}, th[3] = {64, 32, 40};
  for (int i = 0; i < 3; ++i)
    out.push_back(sprite("tower_block_" + std::to_string(i), tw[i], th[i], 128, Group::World,
                         [i](Canvas& c) { towerBlock(c, i); }));

  auto tiled = [&](SpriteDef d) {
    d.tileX = true;
    out.push_back(std::move(d));
  };
  tiled(sprite("ground", 256, 256, 64, Group::Backdrop, ground));
  tiled(sprite("ground_edge", 256, 40, 64, Group::Backdrop, groundEdge, {0.5f, 0.35f}));
  tiled(sprite("sky", 512, 512, 64, Group::Backdrop, sky));
  tiled(sprite("parallax_0", 1024, 320, 64, Group::Backdrop, hills, {0.5f, 0.0f}));
  tiled(sprite("parallax_1", 1024, 256, 64, Group::Backdrop, scrapPiles, {0.5f, 0.0f}));
  tiled(sprite("parallax_2", 1024, 192, 64, Group::Backdrop, fences, {0.5f, 0.0f}));

  out.push_back(sprite("particle_dot", 32, 32, 64, Group::World, softDot));
  out.push_back(sprite("particle_spark", 32, 12, 64, Group::World, spark));
  out.push_back(sprite("particle_dirt", 24, 24, 64, Group::World, dirt));
  out.push_back(sprite("particle_smoke", 64, 64, 64, Group::World, smoke));
  out.push_back(sprite("particle_flame", 40, 56, 64, Group::World, flame));
  out.push_back(sprite("particle_blood", 20, 28, 64, Group::World, bloodDrop));
}

}  // namespace artgen
