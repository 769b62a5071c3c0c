// Obstacles, tower blocks, each map look's ground, sky, parallax strips and props, and particles.
#include <string>
#include <tuple>
#include <utility>

#include "tools/artgen/src/draw_util.h"
#include "tools/artgen/src/looks.h"

namespace artgen {
namespace {

// ------------------------------------------------------------------ obstacles (128 px per metre)

void woodGrain(Canvas& c, const Mask& m, Rect r, uint32_t seed, bool horizontal) {
  // A fixed seed gives the same grain on each run, and since positions are taken relative to r, a
  // crate drawn at another offset keeps its pattern.
  Rng rng(seed);
  // One grain line for each 6 px across the grain, rounded down: a 96 px crate side gets 16 lines,
  // a 20 px plank gets 3, and a span under 6 px gets none.
  int n = static_cast<int>((horizontal ? r.height() : r.width()) / 6);
  for (int i = 0; i < n; ++i) {
    float t = rng.range(0.05f, 0.95f);
    Path g = horizontal ? line({{r.x0 + rng.range(0, 20), r.y0 + r.height() * t},
                                {r.x1 - rng.range(0, 20), r.y0 + r.height() * t + rng.range(-2, 2)}})
                        : line({{r.x0 + r.width() * t, r.y0 + rng.range(0, 10)},
                                {r.x0 + r.width() * t + rng.range(-2, 2), r.y1 - rng.range(0, 10)}});
    // The stroke is cut to the caller's mask, so a line that drifts over the edge leaves no mark
    // outside the wood.
    c.fill(maskIntersect(c.mask(strokePath(g, 1.5f)), m), solid(rgb(pal::kBrown)), 0.5f);
  }
}

// The crate at 104 x 104, offset by (ox, oy).
void crateAt(Canvas& c, float ox, float oy) {
  // The 96 px body sits 4 px inside the 104 px picture, which leaves room for the outline.
  Style frame = style(pal::kWood, 3);
  Mask m = shape(c, rectPath(ox + 4, oy + 4, 96, 96), frame);
  woodGrain(c, m, {ox + 4, oy + 4, ox + 100, oy + 100}, 801, true);
  // Inner panel, darker, with the diagonal brace.
  Mask inner = c.mask(rectPath(ox + 18, oy + 18, 68, 68));
  c.fill(inner, solid(rgb(pal::kBrownLight)));
  woodGrain(c, inner, {ox + 18, oy + 18, ox + 86, oy + 86}, 802, true);
  // A shadow cast by the frame: it fades to nothing a quarter of the way down, 17 of the panel's
  // 68 px.
  c.fill(inner, linear({0, oy + 18}, {0, oy + 86}, {{0, rgb(0x000000, 0.3f)}, {0.25f, rgb(0x000000, 0.0f)}}));
  seam(c, rectPath(ox + 18, oy + 18, 68, 68), 2.5f, 0.8f);
  // The brace runs from the lower left to the upper right of the panel. Six points rather than
  // four let each end fill its corner, stepping 10 px along both sides.
  Path brace = poly({{ox + 18, oy + 76},
                     {ox + 76, oy + 18},
                     {ox + 86, oy + 18},
                     {ox + 86, oy + 28},
                     {ox + 28, oy + 86},
                     {ox + 18, oy + 86}});
  Style bs = style(pal::kWood, 2.5f);
  bs.highlightSize = 2;
  shape(c, brace, bs);
  // Only the first element names its type; the other braces are converted to that pair.
  for (auto [x, y] : {std::pair{10.0f, 10.0f}, {94.0f, 10.0f}, {10.0f, 94.0f}, {94.0f, 94.0f}})
    rivet(c, {ox + x, oy + y}, 3);
}

// The index holds the quarter: i % 2 is the column and i / 2 the row. Piece 3 shifts the crate by
// -44 + 4 = -40 both ways, so the crate's pixels 44 to 96 land on 4 to 56 here. Whatever the shift
// leaves outside the torn outline is erased afterwards.
void cratePiece(Canvas& c, int i) {
  // Each piece is one quarter of the crate, torn along a jagged line.
  const float ox[4] = {0, -44, 0, -44}, oy[4] = {0, 0, -44, -44};
  crateAt(c, ox[i] + 4, oy[i] + 4);
  std::vector<Vec2> cut;
  Rng rng(810 + i);
  // Jagged outline of a 60 x 60 piece.
  const int n = 6;
  // Four loops walk the outline clockwise: top, right, bottom, left. Only odd k are pushed
  // inwards, so the corners at k = 0 and k = n stay put. The later loops start at 1, and the last
  // stops before n, so that no corner is added twice.
  for (int k = 0; k <= n; ++k)
    cut.push_back({4 + 52.0f * k / n, 4 + ((i / 2) ? 0 : 0) + (k % 2) * rng.range(0, 3)});
  for (int k = 1; k <= n; ++k) cut.push_back({56 - (k % 2) * rng.range(0, 6), 4 + 52.0f * k / n});
  for (int k = 1; k <= n; ++k) cut.push_back({56 - 52.0f * k / n, 56 - (k % 2) * rng.range(0, 6)});
  for (int k = 1; k < n; ++k) cut.push_back({4 + (k % 2) * rng.range(0, 3), 56 - 52.0f * k / n});
  Path piece;
  piece.polygon(cut);
  Path outside = rectPath(0, 0, 64, 64);
  outside.append(piece);
  // With the even-odd rule the piece is a hole in the larger rectangle, so this erases everything
  // except the piece. The 64 px rectangle overshoots the 60 px canvas, so no sliver survives at
  // the border.
  c.erase(c.mask(outside, FillRule::EvenOdd));
  // Stroked after the erase, because an earlier stroke would lose its outer half.
  c.stroke(piece, 2.5f, solid(rgb(pal::kInk)), 0.9f);
}

void plank(Canvas& c) {
  Mask m = shape(c, roundRect(4, 4, 200, 20, 3), style(pal::kWood, 3));
  woodGrain(c, m, {4, 4, 204, 24}, 820, true);
  // A knot in the wood, cut to the plank like the grain.
  c.fill(maskIntersect(c.mask(ellipse({140, 14}, 6, 3)), m), solid(rgb(pal::kBrown)), 0.8f);
  for (float x : {14.0f, 194.0f}) rivet(c, {x, 14}, 2.5f);
}

// The post a level saw hangs from: a riveted steel girder with hazard stripes at its head.
void sawPost(Canvas& c) {
  Mask m = shape(c, roundRect(3, 3, 26, 404, 3), style(pal::kSteel, 3));
  // Darker at both sides and light near the middle, so the flat post looks rounded. The stripes go
  // on afterwards and are not shaded by it.
  c.fill(m, linear({3, 0}, {29, 0},
                   {{0, rgb(0x000000, 0.3f)}, {0.4f, rgb(0xffffff, 0.15f)}, {1, rgb(0x000000, 0.35f)}}));
  // Each stripe is 8 px tall on a 16 px pitch, so bare steel shows between the gold and the ink
  // ones. The last stripe ends at y = 14 + 80 + 8 = 102, clear of the first rivet at 120.
  for (int i = 0; i < 6; ++i)
    fillClipped(c,
                poly({{0, 14.0f + i * 16}, {32, 2.0f + i * 16}, {32, 10.0f + i * 16}, {0, 22.0f + i * 16}}),
                m, solid(rgb(i % 2 ? pal::kInk : pal::kGold)), 0.9f);
  for (float y = 120; y < 400; y += 40) rivet(c, {16, y}, 2.5f);
}

void barrel(Canvas& c) {
  // The sides and lids are curves that only go halfway to their control points: the right side,
  // pulled towards x = 76 from 70, bulges to 73, and the lid, pulled towards y = 2 from 8, rises
  // to 5. The shading below spans 6 to 74 to match.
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
  // The hoops are painted after the rust so that they cover it. The thin light strip on the upper
  // edge of each makes it stand out from the drum.
  for (float y : {30.0f, 78.0f}) {
    fillClipped(c, rectPath(0, y - 4, 80, 8), m, solid(rgb(pal::kRustDark)), 0.9f);
    fillClipped(c, rectPath(0, y - 4, 80, 2), m, solid(rgb(0xffffff)), 0.25f);
  }
  // Hazard label.
  shape(c, poly({{40, 42}, {52, 62}, {28, 62}}), style(pal::kGold, 2));
  c.fill(rectPath(39, 48, 2.5f, 8), solid(rgb(pal::kInk)));
  c.fill(rectPath(39, 58, 2.5f, 2.5f), solid(rgb(pal::kInk)));
}

// The shape is an ellipse with its radius jittered point by point. The index sets the seed, the
// number of corners (9, 11 or 13) and the colour, while the size comes from the canvas, so i must
// match the size tables in addWorldSprites.
void stone(Canvas& c, int i) {
  Rng rng(840 + i);
  float w = c.width(), h = c.height();
  // The centre sits 2 px low: at full radius the stone keeps 8 px free above and 4 px below,
  // enough for the outline.
  Vec2 o{w / 2, h / 2 + 2};
  std::vector<Vec2> pts;
  int n = 9 + i * 2;
  for (int k = 0; k < n; ++k) {
    float a = 2 * kPi * k / n;
    // Points may only move inwards, down to 78% of the ellipse, so the jitter cannot push the
    // outline off the canvas.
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

// Three separate designs chosen by index; any index other than 0 or 1 draws the girder. Widths
// follow the canvas, but seams, stripes and holes use fixed pixels, so a new size in
// addWorldSprites needs a look here too.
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
    // At 256 px wide the pitch is (256 - 24) / 8 = 29 px, and each triangle is 22 px wide. Every
    // second one is turned over, which leaves slanting bars of steel between them.
    for (int k = 0; k < 8; ++k) {
      float x = 12 + k * (w - 24) / 8;
      Path hole = poly({{x + 4, 12}, {x + 26, 12}, {x + 15, h - 12}});
      if (k % 2) hole = poly({{x + 4, h - 12}, {x + 26, h - 12}, {x + 15, 12}});
      // Ink first, then the hole: the erase takes the inner half of the stroke and leaves the
      // outer half as a rim around a truly transparent opening.
      c.fill(strokePath(hole, 3), solid(rgb(pal::kInk)));
      c.erase(c.mask(hole));
    }
    // These flange bands are clipped to the mask from before the holes were cut, so they could
    // paint over an opening. At a height of 40 they cover y 3 to 9 and 31 to 37, clear of the
    // holes at 12 to 28.
    fillClipped(c, rectPath(0, 3, w, 6), m, solid(rgb(pal::kRust)));
    fillClipped(c, rectPath(0, h - 9, w, 6), m, solid(rgb(pal::kRust)));
  }
}

// ------------------------------------------------------------------ ground, sky, parallax (64 px per metre)

// Draws `draw(dx)` three times, shifted by -W, 0 and +W, so shapes crossing an edge wrap around.
template <typename F>
void wrapped(float W, F draw) {
  // The callable runs three times, so callers draw their random numbers before calling. A number
  // drawn inside would differ between copies, and the two halves of a shape on the edge would no
  // longer meet.
  for (float dx : {-W, 0.0f, W}) draw(dx);
}

// Fills the whole tile with two layers of noise, then scatters pebbles over it. The broad layer
// has 32 px cells, 8 across a 256 px tile, and blends the two lighter dirt colours.
void ground(Canvas& c, const Look& L) {
  const int W = c.width(), H = c.height();
  c.fill(rectPath(0, 0, W, H), func([=, &L](float x, float y) {
           float n = fbm(x / 32, y / 32, 901, 4, W / 32);
           float n2 = valueNoise(x / 6, y / 6, 902, W / 6);
           Color base = mix(rgb(L.dirt), rgb(L.dirtLight), n);
           // Dark patches appear only where the fine noise passes 0.6: a value of 0.8 blends in
           // 30% of the dark colour, and 0.6 or less blends in none.
           base = mix(base, rgb(L.dirtDark), std::max(0.0f, n2 - 0.6f) * 1.5f);
           return base;
         }));
  Rng rng(903);
  for (int i = 0; i < 26; ++i) {
    // Pebbles wrap sideways only. A radius of at most 9 gives a half height of 6.3 px plus the
    // outline, less than the 8 px kept free at the top and bottom, so none is cut there.
    float x = rng.range(0, W), y = rng.range(8, H - 8), r = rng.range(3, 9);
    uint32_t col = rng.below(3) == 0 ? L.pebbles[0] : (rng.below(2) ? L.pebbles[1] : L.pebbles[2]);
    wrapped(W, [&](float dx) {
      Style s = style(col, 1.5f);
      s.outline = rgb(L.dirtDark);
      shape(c, ellipse({x + dx, y}, r, r * 0.7f), s);
    });
  }
}

// Dirt fading into the ground texture below, the look's cover on top: pointed blades of grass or
// moss, or a lumpy crust of rock, sand or snow.
void groundEdge(Canvas& c, const Look& L) {
  const int W = c.width(), H = c.height();
  // The gradient ends in the plain dirt colour at the bottom, one of the colours ground() blends,
  // so the strip runs into the tile below it.
  c.fill(rectPath(0, 20, W, H - 20),
         linear({0, 20}, {0, static_cast<float>(H)}, {{0, rgb(L.dirtDark)}, {1, rgb(L.dirt)}}));
  Path top;
  top.moveTo({0, 26});
  if (L.cover == Cover::Crust) top.lineTo({0, 14});  // where the last lump ends
  // On a 256 px strip a blade is 4 px wide and a lump about 11 px.
  const int blades = L.cover == Cover::Blades ? 64 : 24;
  for (int i = 0; i < blades; ++i) {
    float x0 = W * static_cast<float>(i) / blades, x1 = W * (i + 1.0f) / blades;
    float h = 6 + L.coverHeight * valueNoise(i * 0.7f, 0, 904, 0);
    if (i == 0 || i == blades - 1) h = 6 + L.coverHeight * 0.4f;  // edges meet at the same height
    if (L.cover == Cover::Blades) {
      // The tip lies at 12 - coverHeight * noise, so a cover whose product passes 12 is cut off by
      // the top of the canvas.
      top.lineTo({x0 + (x1 - x0) * 0.5f, 18 - h});
      top.lineTo({x1, 18});
    } else {
      // Each lump starts and ends at y = 14, the height set before the loop, so both ends of the
      // strip agree. The curve goes only halfway to its control point: h = 10 peaks at y = 11.5.
      top.quadTo({x0 + (x1 - x0) * 0.5f, 18 - h * 0.9f}, {x1, 18 - 4});
    }
  }
  top.lineTo({static_cast<float>(W), 26});
  // Back along the underside from right to left to close the shape. The wave makes four whole
  // periods across the strip, so it sits at y = 28 at both ends and tiles.
  for (int i = blades; i >= 0; --i) {
    float x = W * static_cast<float>(i) / blades;
    top.lineTo({x, 28 + 4 * std::sin(2 * kPi * x / W * 4)});
  }
  top.close();
  c.fill(top,
         linear({0, 0}, {0, 30}, {{0, rgb(L.coverLight)}, {0.6f, rgb(L.coverMid)}, {1, rgb(L.coverDark)}}));
  if (L.cover == Cover::Crust) c.stroke(top, 1.5f, solid(rgb(L.band)), 0.5f);
  c.fill(rectPath(0, 24, W, 3), solid(rgb(L.band)), FillRule::NonZero, 0.6f);
}

// Paints from back to front: gradient, stars, sun or moon, clouds. What can cross a side edge goes
// through wrapped(), so the picture repeats sideways.
void sky(Canvas& c, const Look& L) {
  const int W = c.width(), H = c.height();
  c.fill(rectPath(0, 0, W, H), linear({0, 0}, {0, static_cast<float>(H)},
                                      {{0, rgb(L.skyTop)}, {0.6f, rgb(L.skyMid)}, {1, rgb(L.skyHaze)}}));
  if (L.stars) {
    // The stars have a generator of their own, so switching them on or off leaves the clouds where
    // they are.
    Rng stars(905);
    for (int i = 0; i < 90; ++i) {
      // With 2 px kept free at the sides and a radius of at most 1.8, no star touches an edge, so
      // the stars need no wrapping.
      float x = stars.range(2, W - 2), y = stars.range(2, H * 0.6f), r = stars.range(0.6f, 1.8f);
      c.fill(circle({x, y}, r), solid(rgb(0xfff8e0)), FillRule::NonZero, stars.range(0.4f, 0.95f));
    }
  }
  // A radius of zero means a look without a sun. The halo reaches 2.2 radii and may cross the edge
  // even when the disc does not.
  if (L.sunR > 0) {
    Vec2 s{W * L.sunX, H * L.sunY};
    wrapped(W, [&](float dx) {
      c.fill(circle({s.x + dx, s.y}, L.sunR * 2.2f),
             radial({s.x + dx, s.y}, L.sunR * 2.2f, {{0, rgb(L.sun, 0.45f)}, {1, rgb(L.sun, 0)}}));
      c.fill(circle({s.x + dx, s.y}, L.sunR), solid(rgb(L.sun)));
      // Crater offsets and sizes are fractions of the radius, so they scale with the disc. The one
      // reaching furthest ends at about 0.36 + 0.22 = 0.58 of the radius, well inside.
      if (L.stars)  // the moon's craters
        for (auto [ox, oy, r] :
             {std::tuple{-0.3f, -0.2f, 0.22f}, {0.25f, 0.15f, 0.16f}, {-0.05f, 0.4f, 0.12f}})
          c.fill(circle({s.x + dx + ox * L.sunR, s.y + oy * L.sunR}, r * L.sunR),
                 solid(shade(rgb(L.sun), -0.15f)));
    });
  }
  Rng rng(910);
  for (int i = 0; i < L.clouds; ++i) {
    float x = rng.range(0, W), y = rng.range(60, H * 0.55f), s = rng.range(0.7f, 1.3f);
    wrapped(W, [&](float dx) {
      Path cloud;
      // Five puffs 22 * s apart, the middle one largest and highest. The outer ones reach 44 + 22
      // = 66 * s to each side, the half width of the bar that flattens the base.
      for (int k = 0; k < 5; ++k)
        cloud.circle({x + dx + (k - 2) * 22 * s, y - (k == 1 || k == 3 ? 12 : (k == 2 ? 22 : 0)) * s},
                     (k == 2 ? 30 : 22) * s);
      cloud.append(roundRect(x + dx - 66 * s, y - 6 * s, 132 * s, 26 * s, 13 * s));
      // A copy 6 px lower in the sky's own colour gives the cloud a soft underside. Each copy is a
      // single path, so overlapping puffs are not blended twice.
      c.fill(cloud.translated(0, 6), solid(rgb(L.skyMid)), FillRule::NonZero, 0.5f);
      c.fill(cloud, solid(rgb(L.cloud)), FillRule::NonZero, 0.8f);
    });
  }
}

// A horizontally periodic skyline: sum of sines with whole numbers of periods across the strip.
float ridge(float x, float W, float base, float amp, uint32_t seed) {
  // The generator is seeded anew on each call, so every x sees the same four phases. A generator
  // shared between calls would turn the skyline into noise.
  Rng rng(seed);
  float y = base;
  for (int k = 1; k <= 4; ++k) {
    float ph = rng.range(0, 2 * kPi);
    // The terms have 1, 3, 5 and 7 periods across W, at amp, amp / 2, amp / 3 and amp / 4. Whole
    // periods make y(x + W) equal y(x), which also holds for x outside the strip.
    y += amp / k * std::sin(2 * kPi * x / W * (k * 2 - 1) + ph);
  }
  return y;
}

// Peaks: sharp tops (1 - |sin| has a cusp where sin crosses zero) over a gentle ridge, a whole
// number of them across.
float peaks(float x, float W, float base, float amp, int n, uint32_t seed) {
  float y = ridge(x, W, base, amp * 0.3f, seed);
  for (int k = 0; k < 2; ++k) {
    float ph = kPi / 2;  // a valley floor at the strip's ends, where the tiles meet
    // Subtracting raises the ground, as y grows downwards. The main tops lie at odd multiples of W
    // / (2n): with n = 5 and W = 1024 the first is at 102. The second pass has twice as many tops
    // at 35% of the height, and is at its floor under each main top, so it only roughens the
    // flanks. Squaring narrows the tops.
    y -= amp * (k ? 0.35f : 1.0f) * std::pow(1 - std::abs(std::sin(kPi * x / W * n * (k + 1) + ph)), 2.0f);
  }
  // Peaks only rise from the ridge, so the whole line is moved down by half the amplitude to sit
  // around base.
  return y + amp * 0.5f;
}

// Two layers, back then front. The front one has a larger base y and a smaller amplitude, so it
// lies lower and flatter and leaves the back one showing above it. Every look's profile comes from
// one function, top(x), used for the fill, the snow and the outline alike.
void farStrip(Canvas& c, const Look& L) {
  const float W = c.width(), H = c.height();
  for (int layer = 0; layer < 2; ++layer) {
    auto top = [&](float x) {
      switch (L.far) {
        case FarShape::Mountains:
          return peaks(x, W, layer == 0 ? 110 : 180, layer == 0 ? 120 : 70, layer == 0 ? 5 : 7, 920 + layer);
        case FarShape::Dunes:
          return ridge(x, W, layer == 0 ? 170 : 220, layer == 0 ? 30 : 22, 920 + layer);
        // Hills leave the switch and use the ridge after it, which also gives the lambda a return
        // on every path.
        case FarShape::Hills:
          break;
      }
      return ridge(x, W, layer == 0 ? 120 : 190, layer == 0 ? 60 : 40, 920 + layer);
    };
    Path p;
    p.moveTo({0, H});
    // Mountains take twice the points, 4 px apart at a width of 1024, because their sharp tops
    // would be clipped by coarser steps.
    const int steps = L.far == FarShape::Mountains ? 256 : 128;
    for (int i = 0; i <= steps; ++i) {
      float x = W * i / steps;
      p.lineTo({x, top(x)});
    }
    p.lineTo({W, H}).close();
    uint32_t col = layer == 0 ? L.farBack : L.farFront;
    c.fill(p, linear({0, 60}, {0, H}, {{0, shade(rgb(col), 0.1f)}, {1, shade(rgb(col), -0.15f)}}));
    if (L.snowCaps) {
      // Snow down from each peak to a line just under its top.
      Path snow;
      // The snow shape is everything above a wavy line, later cut to the mountain. The line runs
      // 12 to 24 px under the skyline but never below y = 150 or 200: a top at y = 100 gets a cap,
      // while ground at y = 160 in the back layer lies wholly under the limit and stays bare. The
      // 40 whole waves make it tile.
      snow.moveTo({0, 0});
      for (int i = 0; i <= 256; ++i) {
        float x = W * i / 256;
        snow.lineTo(
            {x, std::min(top(x) + 18 + 6 * std::sin(2 * kPi * x / W * 40), layer == 0 ? 150.0f : 200.0f)});
      }
      snow.lineTo({W, 0}).close();
      c.fill(maskIntersect(c.mask(p), c.mask(snow)), solid(rgb(0xf4f8fc)), 0.9f);
    }
    // The outline along the top only (a stroke down the sides would show at every seam).
    Path outline;
    // Two steps too many at each end put the ends of the stroke outside the canvas. This works
    // because top() is periodic and so is right beyond 0 and W.
    for (int i = -2; i <= steps + 2; ++i) {
      float x = W * i / steps;
      if (i == -2)
        outline.moveTo({x, top(x)});
      else
        outline.lineTo({x, top(x)});
    }
    c.stroke(outline, 3, solid(shade(rgb(col), -0.35f)), 0.6f);
  }
}

// Piles start about 146 px apart, and w is a half width of 110 to 170 px, so neighbours overlap
// into one heap. The junk is placed relative to each pile's own peak and is wrapped along with it.
void scrapPiles(Canvas& c, Color col) {
  const float W = c.width(), H = c.height();
  Rng rng(930);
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
  // A solid strip along the bottom closes the gaps left where the piles taper out.
  c.fill(rectPath(0, H - 30, W, 30), solid(shade(col, -0.1f)));
}

// Flat-topped rock towers with ledges and cracks.
void mesas(Canvas& c, Color col) {
  const float W = c.width(), H = c.height();
  Rng rng(935);
  for (int i = 0; i < 6; ++i) {
    // As in scrapPiles, w is a half width, and all random values are drawn before wrapping.
    float x = W * i / 6 + rng.range(0, 60), w = rng.range(50, 90), top = rng.range(60, 140);
    float lean = rng.range(-12, 12);
    wrapped(W, [&](float dx) {
      float cx = x + dx;
      // The lean moves only the upper points, so the foot stays put, 40 px wider than the
      // shoulders on each side.
      Path m = poly({{cx - w - 40, H},
                     {cx - w + lean, top + 30},
                     {cx - w * 0.7f + lean, top},
                     {cx + w * 0.7f + lean, top + 4},
                     {cx + w + lean, top + 34},
                     {cx + w + 40, H}});
      c.fill(m, linear({0, top}, {0, H}, {{0, shade(col, 0.12f)}, {1, shade(col, -0.1f)}}));
      for (float ly : {top + 40, top + 85})
        c.stroke(line({{cx - w * 0.8f, ly}, {cx, ly + 6}, {cx + w * 0.9f, ly - 2}}), 4,
                 solid(shade(col, -0.3f)), 0.7f);
      c.stroke(line({{cx - w * 0.2f, top + 4}, {cx - w * 0.3f, top + 50}, {cx - w * 0.1f, top + 90}}), 3,
               solid(shade(col, -0.35f)), 0.6f);
      c.stroke(m, 3, solid(shade(col, -0.4f)), 0.6f);
    });
  }
  c.fill(rectPath(0, H - 30, W, 30), solid(shade(col, -0.1f)));
}

// A skyline of sheds, halls and chimneys, their windows lit.
void factories(Canvas& c, Color col) {
  const float W = c.width(), H = c.height();
  Rng rng(938);
  const int n = 9;
  // Buildings are not wrapped but kept inside their slots. At W = 1024 a slot is 113.8 px; a wall
  // ends at most 16 + 87.8 = 103.8 px into it, and a last roof tooth can hang over by less than 8
  // px more.
  for (int i = 0; i < n; ++i) {
    // Gaps at both ends of the strip, so it tiles.
    float x = W * i / n + rng.range(8, 16), w = W / n - rng.range(26, 34), top = rng.range(70, 150);
    bool chimney = rng.below(2) == 0, saw = rng.below(2) == 0;
    Color body = shade(col, rng.range(-0.1f, 0.1f));
    Path b = rectPath(x, top, w, H - top);
    if (saw)  // a saw-tooth roof
      for (float sx = x; sx < x + w - 20; sx += 28)
        b.append(poly({{sx, top}, {sx + 28, top - 18}, {sx + 28, top}}));
    if (chimney) b.append(rectPath(x + w * 0.7f, top - 70, 14, 70));
    c.fill(b, solid(body));
    c.stroke(b, 2.5f, solid(shade(col, -0.4f)), 0.6f);
    // About a third of the windows are left out. Each window takes one random number, so changing
    // the spacing or a building's size also reshuffles every building after it.
    for (float wy = top + 14; wy < H - 40; wy += 26)
      for (float wx = x + 10; wx < x + w - 16; wx += 22)
        if (rng.below(3) != 0)
          c.fill(rectPath(wx, wy, 10, 12), solid(rgb(pal::kGold)), FillRule::NonZero, 0.75f);
  }
  c.fill(rectPath(0, H - 30, W, 30), solid(shade(col, -0.1f)));
}

// There is no default case, so a value outside these three draws nothing.
void midStrip(Canvas& c, const Look& L) {
  switch (L.mid) {
    case MidShape::ScrapPiles:
      return scrapPiles(c, rgb(L.midColour));
    case MidShape::Mesas:
      return mesas(c, rgb(L.midColour));
    case MidShape::Factories:
      return factories(c, rgb(L.midColour));
  }
}

// Draws sheets first, then the posts that cover the gaps between them, then the wire over both. At
// 1024 px wide a panel is 128 px.
void fences(Canvas& c, const Look& L) {
  const float W = c.width(), H = c.height();
  const int posts = 8;
  float step = W / posts;
  // Corrugated sheets between posts, every other one rusty, some leaning.
  for (int i = 0; i < posts; ++i) {
    float x = i * step;
    // One generator for each sheet, so a change to the draws for one sheet leaves the others as
    // they were.
    Rng rng(940 + i);
    float top = 40 + rng.range(0, 30);
    uint32_t col = i % 2 ? L.fenceB : L.fenceA;
    float right = top + rng.range(-8, 8);
    Path sheet = poly({{x + 6, top}, {x + step - 6, right}, {x + step - 6, H - 10}, {x + 6, H - 10}});
    Style s = style(col, 3);
    s.outline = rgb(pal::kInk);
    Mask m = shape(c, sheet, s);
    for (float cx = x + 12; cx < x + step - 8; cx += 12)
      fillClipped(c, rectPath(cx, 0, 5, H), m, solid(rgb(0x000000)), 0.18f);
    spots(c, m, rng, {x, top, x + step, H}, 6, 3, 8, rgb(pal::kRustDark), 0.5f);
    if (L.fenceSnow) {
      // A straight upper edge along the sheet and a curve below it, about 8 px deep in the middle
      // and thin at the posts.
      Path snow;
      snow.moveTo({x + 4, top + 1}).lineTo({x + step - 4, right + 1});
      snow.quadTo({x + step * 0.5f, (top + right) / 2 + 16}, {x + 4, top + 1}).close();
      c.fill(snow, solid(rgb(0xf4f8fc)));
    }
  }
  // Posts 0 and 8 stand on the two edges, so each edge shows half a post and the joint between
  // tiles shows a whole one. Copies more than 20 px outside are skipped; a post reaches only 6 px
  // to each side and its snow 9.
  for (int i = 0; i <= posts; ++i) {
    float x = i * step;
    wrapped(W, [&](float dx) {
      if (x + dx < -20 || x + dx > W + 20) return;
      shape(c, rectPath(x + dx - 6, 24, 12, H - 24), style(L.post, 3));
      if (L.fenceSnow) c.fill(ellipse({x + dx, 23}, 9, 5), solid(rgb(0xf4f8fc)));
    });
  }
  // Barbed wire along the top.
  Path wire;
  // One wave for each panel, with eight points in it. The sine is zero at every post, so the wire
  // meets each at y = 30 and both ends of the strip match.
  for (int i = 0; i <= 64; ++i) {
    float x = W * i / 64;
    wire.lineTo({x, 30 + 3 * std::sin(2 * kPi * x / step)});
  }
  c.stroke(wire, 2, solid(rgb(pal::kInk)), 0.9f);
}

// ------------------------------------------------------------------ props (64 px per metre, pivot bottom
// centre)

// A leafy tree in the look's grass colour (green in summer, orange in autumn).
void tree(Canvas& c, const Look& L) {
  float w = c.width(), h = c.height();
  Path trunk = poly({{w / 2 - 12, h}, {w / 2 - 7, h * 0.45f}, {w / 2 + 7, h * 0.45f}, {w / 2 + 12, h}});
  shape(c, trunk, style(pal::kBrown, 3));
  Path crown;
  Rng rng(1200);
  for (int k = 0; k < 7; ++k) {
    float a = 2 * kPi * k / 7;
    crown.circle({w / 2 + std::cos(a) * w * 0.24f, h * 0.34f + std::sin(a) * h * 0.14f}, rng.range(30, 40));
  }
  // The ring of puffs may leave a hole in the middle; this circle fills it. All of them form one
  // path, so the crown gets a single outline.
  crown.circle({w / 2, h * 0.32f}, 46);
  Style s = style(L.coverMid, 3);
  s.gradient = 0.25f;
  Mask m = shape(c, crown, s);
  spots(c, m, rng, {0, 0, w, h * 0.6f}, 14, 5, 10, rgb(L.coverLight), 0.5f);
  spots(c, m, rng, {0, h * 0.3f, w, h * 0.6f}, 10, 5, 10, rgb(L.coverDark), 0.5f);
}

// Adds one limb and then two smaller ones from its tip, turned to either side. Angles count
// upwards from +x, hence the minus on y. Depth 3 gives 1 + 2 + 4 + 8 = 15 limbs, which shrink from
// 48 to about 15 px at a height of 240. Recursion stops only at exactly 0, so depth must not be
// negative.
void branch(Path& p, Vec2 a, float angle, float len, int depth, Rng& rng) {
  Vec2 b{a.x + std::cos(angle) * len, a.y - std::sin(angle) * len};
  p.moveTo(a).lineTo(b);
  if (depth == 0) return;
  branch(p, b, angle + rng.range(0.3f, 0.6f), len * 0.68f, depth - 1, rng);
  branch(p, b, angle - rng.range(0.3f, 0.6f), len * 0.68f, depth - 1, rng);
}

// A bare, crooked tree.
void deadTree(Canvas& c, const Look& L) {
  float w = c.width(), h = c.height();
  Rng rng(1210);
  Path limbs;
  // The limbs start at half the height, just below the trunk's top at 0.45, and the trunk is
  // painted last, so the joint is hidden.
  branch(limbs, {w / 2, h * 0.5f}, kPi / 2 + 0.1f, h * 0.2f, 3, rng);
  uint32_t bark = L.stars ? 0x4a423a : pal::kBrownDark;
  // A wide ink stroke under a narrower one leaves a 2.5 px outline on each side. All limbs are
  // inked before any bark goes on, so no ink line cuts across a fork.
  c.stroke(limbs, 12, solid(rgb(pal::kInk)));
  c.stroke(limbs, 7, solid(rgb(bark)));
  Path trunk = poly({{w / 2 - 16, h}, {w / 2 - 7, h * 0.45f}, {w / 2 + 7, h * 0.45f}, {w / 2 + 16, h}});
  shape(c, trunk, style(bark, 3));
}

// A pine, snowy where the look has snow.
void pine(Canvas& c, const Look& L) {
  float w = c.width(), h = c.height();
  shape(c, rectPath(w / 2 - 8, h * 0.8f, 16, h * 0.2f), style(pal::kBrown, 3));
  const uint32_t green = 0x3f6a3a;
  // Tiers go from top to bottom, each painted over the one above. They are 0.19 of the height
  // apart but 0.3 tall, so they overlap. The widest reaches 0.47 of the width to each side and
  // stays on the canvas.
  for (int k = 0; k < 4; ++k) {
    float y0 = h * (0.05f + k * 0.19f), y1 = y0 + h * 0.3f, half = w * (0.2f + k * 0.09f);
    Path tier = poly({{w / 2, y0}, {w / 2 + half, y1}, {w / 2 - half, y1}});
    Style s = style(green, 3);
    s.gradient = 0.2f;
    Mask m = shape(c, tier, s);
    // The snow's lower corners lie on the tier's edges: 0.18 / 0.3 of the way down, the tier is
    // 0.6 of its half width wide. The raised middle point gives the cap a notch.
    if (L.fenceSnow || L.snowCaps)
      fillClipped(c,
                  poly({{w / 2, y0},
                        {w / 2 + half * 0.6f, y0 + h * 0.18f},
                        {w / 2, y0 + h * 0.14f},
                        {w / 2 - half * 0.6f, y0 + h * 0.18f}}),
                  m, solid(rgb(0xf4f8fc)), 0.95f);
  }
}

// Each arm is an upright and a bar reaching to the trunk's centre line, so all the parts overlap.
// They share one path, which gives the plant one outline with no lines at the joints.
void cactus(Canvas& c, const Look&) {
  float w = c.width(), h = c.height();
  Path p = roundRect(w / 2 - 14, 8, 28, h - 8, 14);
  p.append(roundRect(w * 0.12f, h * 0.35f, 20, h * 0.3f, 10));
  p.append(roundRect(w * 0.12f, h * 0.55f, w / 2 - w * 0.12f, 18, 9));
  p.append(roundRect(w * 0.88f - 20, h * 0.22f, 20, h * 0.3f, 10));
  p.append(roundRect(w / 2, h * 0.45f, w * 0.38f, 18, 9));
  Style s = style(0x5f8a3a, 3);
  s.gradient = 0.2f;
  Mask m = shape(c, p, s);
  for (float x = w / 2 - 6; x <= w / 2 + 6; x += 6)
    fillClipped(c, rectPath(x, 10, 2, h), m, solid(rgb(0x3b5a24)), 0.6f);
}

void rock(Canvas& c, const Look& L) {
  float w = c.width(), h = c.height();
  Rng rng(1230);
  std::vector<Vec2> pts;
  pts.push_back({4, h});
  for (int k = 1; k < 8; ++k) {
    float t = k / 8.0f;
    // A parabola, highest in the middle at 0.15 of the height and falling to 0.43 at the outermost
    // of these points. At 96 px the top lies at 14 px, so the 8 px jitter cannot leave the canvas.
    pts.push_back({4 + (w - 8) * t, h * (0.15f + 0.5f * std::pow(2 * t - 1, 2.0f)) + rng.range(-8, 8)});
  }
  pts.push_back({w - 4, h});
  Path p;
  p.polygon(pts);
  Style s = style(L.dirtLight, 3);
  s.gradient = 0.3f;
  s.highlightSize = 5;
  Mask m = shape(c, p, s);
  spots(c, m, rng, {0, 0, w, h}, 8, 2, 6, rgb(L.dirtDark), 0.4f);
  seam(c, line({{w * 0.4f, h * 0.3f}, {w * 0.5f, h * 0.6f}, {w * 0.45f, h}}), 2, 0.5f);
  if (L.fenceSnow) fillClipped(c, ellipse({w / 2, h * 0.1f}, w * 0.4f, h * 0.16f), m, solid(rgb(0xf4f8fc)));
}

// A wrecked car shell on flat tyres, rusty.
void wreck(Canvas& c, const Look& L) {
  float w = c.width(), h = c.height();
  Path body = poly({{8, h - 22},
                    {12, h * 0.45f},
                    {w * 0.3f, h * 0.4f},
                    {w * 0.4f, h * 0.12f},
                    {w * 0.72f, h * 0.12f},
                    {w * 0.82f, h * 0.42f},
                    {w - 8, h * 0.5f},
                    {w - 10, h - 22}});
  Style s = style(L.fenceB, 3);
  Mask m = shape(c, body, s);
  Rng rng(1240);
  spots(c, m, rng, {0, 0, w, h}, 18, 3, 9, rgb(pal::kRustDark), 0.6f);
  // Broken windows.
  c.fill(poly({{w * 0.43f, h * 0.2f}, {w * 0.55f, h * 0.2f}, {w * 0.55f, h * 0.4f}, {w * 0.36f, h * 0.4f}}),
         solid(rgb(pal::kInk)), FillRule::NonZero, 0.85f);
  c.fill(poly({{w * 0.59f, h * 0.2f}, {w * 0.7f, h * 0.2f}, {w * 0.77f, h * 0.4f}, {w * 0.59f, h * 0.4f}}),
         solid(rgb(pal::kInk)), FillRule::NonZero, 0.85f);
  // Wider than tall, so they look flat. The tyres end 1 px above the bottom, where the picture's
  // pivot is.
  for (float x : {w * 0.22f, w * 0.78f}) {
    shape(c, ellipse({x, h - 16}, 22, 15), style(pal::kBlack, 2));
    c.fill(ellipse({x, h - 16}, 9, 6), solid(rgb(pal::kSteelDark)));
  }
  // The band starts just above the roof at 0.12 of the height and is clipped to the body, so only
  // the roof area is covered; the bonnet and boot lie much lower.
  if (L.fenceSnow) fillClipped(c, rectPath(0, h * 0.1f, w, 10), m, solid(rgb(0xf4f8fc)));
}

// A lattice power pylon with its cross arms.
void pylon(Canvas& c, const Look& L) {
  float w = c.width(), h = c.height();
  Path legs = line({{w * 0.18f, h}, {w * 0.44f, 10}, {w * 0.56f, 10}, {w * 0.82f, h}});
  Path lattice;
  for (int k = 0; k < 8; ++k) {
    // Eight bays of equal height, each with two crossing diagonals and a rung at its foot. xl
    // follows the left leg from 0.44 of the width at the top to 0.18 at the ground, and xr mirrors
    // it, so the bars end on the legs.
    float y0 = 10 + (h - 10) * k / 8.0f, y1 = 10 + (h - 10) * (k + 1) / 8.0f;
    auto xl = [&](float y) { return w * 0.44f - (w * 0.26f) * (y - 10) / (h - 10); };
    auto xr = [&](float y) { return w - xl(y); };
    lattice.moveTo({xl(y0), y0}).lineTo({xr(y1), y1});
    lattice.moveTo({xr(y0), y0}).lineTo({xl(y1), y1});
    lattice.moveTo({xl(y1), y1}).lineTo({xr(y1), y1});
  }
  for (float y : {h * 0.14f, h * 0.3f}) lattice.moveTo({6, y}).lineTo({w - 6, y});
  uint32_t steel = L.stars ? 0x4a5058 : pal::kSteel;
  // Ink for both paths, then steel for both: doing one path at a time would draw the legs' ink
  // across the lattice at each joint.
  c.stroke(lattice, 6, solid(rgb(pal::kInk)));
  c.stroke(legs, 9, solid(rgb(pal::kInk)));
  c.stroke(lattice, 3, solid(rgb(steel)));
  c.stroke(legs, 5, solid(rgb(steel)));
  for (float x : {10.0f, w - 10}) c.fill(rectPath(x - 3, h * 0.14f, 6, 14), solid(rgb(pal::kSteelLight)));
  if (L.stars) c.fill(circle({w / 2, 8}, 5), solid(rgb(pal::kRed)));  // the warning lamp at night
}

// A warning sign on a post, hanging askew.
void sign(Canvas& c, const Look&) {
  float w = c.width(), h = c.height();
  shape(c, rectPath(w / 2 - 6, h * 0.3f, 12, h * 0.7f), style(pal::kWood, 3));
  Path board = poly({{10, 18}, {w - 12, 10}, {w - 8, h * 0.45f}, {14, h * 0.5f}});
  Style s = style(pal::kGold, 3);
  Mask m = shape(c, board, s);
  Rng rng(1250);
  spots(c, m, rng, {0, 0, w, h * 0.5f}, 8, 2, 6, rgb(pal::kRust), 0.5f);
  // A skull-less danger mark: a bold exclamation in a triangle.
  shape(c, poly({{w / 2, 22}, {w / 2 + 24, h * 0.42f}, {w / 2 - 24, h * 0.42f}}), style(pal::kRed, 2));
  c.fill(rectPath(w / 2 - 3, 34, 6, 16), solid(rgb(pal::kWhite)));
  c.fill(rectPath(w / 2 - 3, 54, 6, 6), solid(rgb(pal::kWhite)));
  for (Vec2 p : {Vec2{18, 24}, Vec2{w - 18, 18}}) rivet(c, p, 3);
}

// A stack of old tyres.
void tyres(Canvas& c, const Look&) {
  float w = c.width(), h = c.height();
  // Stacked from the ground up, so each tyre covers part of the one below: they are 28 px tall but
  // only 22 px apart. Alternate offsets of 6 and -4 px make the pile uneven.
  for (int k = 0; k < 4; ++k) {
    float y = h - 14 - k * 22, x = w / 2 + (k % 2 ? 6 : -4);
    shape(c, ellipse({x, y}, w * 0.42f, 14), style(pal::kBlack, 2.5f));
    c.fill(ellipse({x, y - 3}, w * 0.2f, 5), solid(rgb(pal::kSteelDark)));
  }
}

// Picks the drawing for a prop. A new Prop needs a case here and one in propSize(), since the
// canvas made there is what the drawing measures itself by.
void prop(Canvas& c, Prop p, const Look& L) {
  switch (p) {
    case Prop::Tree:
      return tree(c, L);
    case Prop::DeadTree:
      return deadTree(c, L);
    case Prop::Pine:
      return pine(c, L);
    case Prop::Cactus:
      return cactus(c, L);
    case Prop::Rock:
      return rock(c, L);
    case Prop::Wreck:
      return wreck(c, L);
    case Prop::Pylon:
      return pylon(c, L);
    case Prop::Sign:
      return sign(c, L);
    case Prop::Tyres:
      return tyres(c, L);
  }
}

// A prop's picture size in pixels (64 per metre).
std::pair<int, int> propSize(Prop p) {
  switch (p) {
    case Prop::Tree:
      return {192, 256};
    case Prop::DeadTree:
      return {176, 240};
    case Prop::Pine:
      return {128, 256};
    case Prop::Cactus:
      return {112, 176};
    case Prop::Rock:
      return {176, 96};
    case Prop::Wreck:
      return {256, 112};
    case Prop::Pylon:
      return {128, 256};
    case Prop::Sign:
      return {128, 160};
    case Prop::Tyres:
      return {112, 104};
  }
  // Reached only by a value with no case above; it still gives the caller a usable size.
  return {64, 64};
}

// ------------------------------------------------------------------ particles (64 px per metre, near white)

void softDot(Canvas& c) {
  // The radius comes from the width alone, so the canvas must be square. The gradient reaches zero
  // alpha right at the rim, which leaves no hard edge.
  float r = c.width() / 2.0f;
  c.fill(circle({r, r}, r),
         radial({r, r}, r, {{0, rgb(0xffffff)}, {0.35f, rgb(0xffffff, 0.85f)}, {1, rgb(0xffffff, 0)}}));
}

void spark(Canvas& c) {
  float w = c.width(), h = c.height();
  // The gradient is round, with a radius of half the width, but the shape is flat. On a 32 x 12
  // canvas its upper edge is only 6 of 16 px out and still bright, so the fading shows mostly
  // towards the two ends.
  c.fill(ellipse({w / 2, h / 2}, w / 2, h / 2),
         radial({w / 2, h / 2}, w / 2,
                {{0, rgb(0xffffff)}, {0.3f, rgb(0xfff4c8, 0.9f)}, {1, rgb(0xffe08a, 0)}}));
  c.fill(ellipse({w / 2, h / 2}, w * 0.35f, h * 0.18f), solid(rgb(0xffffff)));
}

void dirt(Canvas& c) {
  Rng rng(960);
  std::vector<Vec2> pts;
  for (int k = 0; k < 9; ++k) {
    // A radius of at most 11 around the centre at 12 leaves 1 px for half of the 1.5 px outline on
    // a 24 px canvas.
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
  // One gradient spans the joined puffs, so the seams between them do not show. It still has some
  // alpha at the rim, which keeps the lumpy outline visible.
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
  // The hot centre sits low, at 0.72 of the height, so the tip is the most transparent part.
  c.fill(f, radial({w / 2, h * 0.72f}, h * 0.7f,
                   {{0, rgb(0xffffff)}, {0.45f, rgb(0xfff0c0, 0.95f)}, {1, rgb(0xffd080, 0.3f)}}));
}

void bloodDrop(Canvas& c) {
  float w = c.width(), h = c.height();
  Path d;
  d.moveTo({w / 2, 1}).cubicTo({w * 0.6f, h * 0.3f}, {w - 2, h * 0.5f}, {w - 2, h * 0.68f});
  // With y pointing down, the arc from 0 to pi goes round the bottom, from the right flank to the
  // left one, where the last curve climbs back to the tip.
  d.arcTo({w / 2, h * 0.68f}, w / 2 - 2, h * 0.3f, 0, kPi)
      .cubicTo({2, h * 0.5f}, {w * 0.4f, h * 0.3f}, {w / 2, 1});
  d.close();
  Style s = style(0xf4f0ee, 0);
  s.gradient = 0.15f;
  shape(c, d, s);
  c.fill(ellipse({w * 0.38f, h * 0.62f}, 2.5f, 4), solid(rgb(0xffffff)));
}

}  // namespace

// Registers each sprite with its size, scale and drawing function. Many of those functions use
// fixed pixel positions, so the sizes here and the coordinates there must change together.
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
  // At 128 px per metre these are 1 x 0.5 m, 2 x 0.25 m and about 2 x 0.31 m, in the order of
  // towerBlock's branches.
  const int tw[3] = {128, 256, 256}, th[3] = {64, 32, 40};
  for (int i = 0; i < 3; ++i)
    out.push_back(sprite("tower_block_" + std::to_string(i), tw[i], th[i], 128, Group::World,
                         [i](Canvas& c) { towerBlock(c, i); }));

  // Each map look: its ground, edge, sky and strips (tiling) and its props, on a sheet of its own.
  for (int n = 1; n <= kLookCount; ++n) {
    // The drawing lambdas below keep a reference to this Look, so it has to live for as long as
    // they may be called, not just for this pass of the loop.
    const Look& L = look(n);
    // Stamps the look's number on each sprite as its sheet set. Backdrops tile sideways; props
    // stand alone and pass false.
    auto add = [&](SpriteDef d, bool tileX) {
      d.tileX = tileX;
      d.sheetSet = n;
      out.push_back(std::move(d));
    };
    auto id = [n](const char* base, int k = -1) { return lookSpriteId(n, base, k); };
    const Vec2 bottom{0.5f, 0.0f};
    add(sprite(id("ground"), 256, 256, 64, Group::Backdrop, [&L](Canvas& c) { ground(c, L); }), true);
    // The pivot lies 0.35 * 40 = 14 px above the bottom, which is y = 26 in the picture: the line
    // where groundEdge starts its cover.
    add(sprite(id("ground_edge"), 256, 40, 64, Group::Backdrop, [&L](Canvas& c) { groundEdge(c, L); },
               {0.5f, 0.35f}),
        true);
    add(sprite(id("sky"), 512, 512, 64, Group::Backdrop, [&L](Canvas& c) { sky(c, L); }), true);
    add(sprite(
            id("parallax", 0), 1024, 320, 64, Group::Backdrop, [&L](Canvas& c) { farStrip(c, L); }, bottom),
        true);
    add(sprite(
            id("parallax", 1), 1024, 256, 64, Group::Backdrop, [&L](Canvas& c) { midStrip(c, L); }, bottom),
        true);
    add(sprite(
            id("parallax", 2), 1024, 192, 64, Group::Backdrop, [&L](Canvas& c) { fences(c, L); }, bottom),
        true);
    // The look's number is part of the name, so looks can share a prop. Listing one prop twice in
    // the same look would give two sprites the same name.
    for (Prop p : L.props) {
      auto [w, h] = propSize(p);
      add(sprite(
              "prop_" + std::to_string(n) + "_" + propName(p), w, h, 64, Group::Backdrop,
              [&L, p](Canvas& c) { prop(c, p, L); }, bottom),
          false);
    }
  }

  out.push_back(sprite("particle_dot", 32, 32, 64, Group::World, softDot));
  out.push_back(sprite("particle_spark", 32, 12, 64, Group::World, spark));
  out.push_back(sprite("particle_dirt", 24, 24, 64, Group::World, dirt));
  out.push_back(sprite("particle_smoke", 64, 64, 64, Group::World, smoke));
  out.push_back(sprite("particle_flame", 40, 56, 64, Group::World, flame));
  out.push_back(sprite("particle_blood", 20, 28, 64, Group::World, bloodDrop));
}

}  // namespace artgen
