// UI pictures at their size on the 1920 x 1080 reference canvas (100 px per unit). Icons are white
// with a dark outline so they read on any button; buttons and panels are meant for 9-slicing
// (corner radius in README.md).
#include <string>

#include "tools/artgen/src/draw_util.h"
#include "tools/artgen/src/looks.h"

namespace artgen {
namespace {

// Handed to every sprite made below as its pixels per unit, where the world sprites use 128.
constexpr float kUi = 100;

// Turns the highlight off and softens the shading, so icons stay nearly flat. The colour can be
// replaced, as tilt() does for its car body.
Style iconStyle(uint32_t hex = pal::kWhite) {
  Style s = style(hex, 5);
  s.highlight = 0.0f;
  s.shadow = 0.2f;
  s.gradient = 0.12f;
  return s;
}

void button(Canvas& c) {
  // Sizes follow the canvas. At 360 x 128 the face covers y 4 to 116 and the shadow 12 to 126, so
  // 10 px of shadow show below it. Both use radius 26, so their corners match.
  float w = c.width(), h = c.height();
  c.fill(roundRect(6, 12, w - 12, h - 14, 26), solid(rgb(pal::kInk)), FillRule::NonZero,
         0.5f);  // drop shadow
  Style s = style(pal::kOrange, 5);
  s.highlightSize = 10;
  s.highlight = 0.4f;
  s.shadowSize = 12;
  shape(c, roundRect(6, 4, w - 12, h - 16, 26), s);
}

void roundButton(Canvas& c) {
  float r = c.width() / 2.0f;
  // At 144 px the shadow reaches down to y = 143 and the face to 135, which leaves an 8 px
  // crescent underneath.
  c.fill(circle({r, r + 5}, r - 6), solid(rgb(pal::kInk)), FillRule::NonZero, 0.5f);
  Style s = style(pal::kOrange, 5);
  s.highlightSize = 10;
  s.highlight = 0.4f;
  s.shadowSize = 12;
  shape(c, circle({r, r - 1}, r - 8), s);
}

void panel(Canvas& c) {
  float w = c.width(), h = c.height();
  Style s = style(pal::kSteelDark, 6);
  s.gradient = 0.12f;
  s.highlightSize = 6;
  Mask m = shape(c, roundRect(6, 6, w - 12, h - 12, 30), s);
  c.stroke(roundRect(22, 22, w - 44, h - 44, 18), 3, solid(rgb(pal::kInk)), 0.5f);
  Rng rng(1001);
  spots(c, m, rng, {40, 40, w - 40, h - 40}, 10, 6, 18, rgb(pal::kSteel), 0.15f);
  // Naming std::pair in the first entry gives the list its element type; the bare braces after it
  // convert to that. Each rivet ends 20 px from the edges, so a 9-slice border at least that wide
  // keeps it from being stretched.
  for (auto [x, y] : {std::pair{14.0f, 14.0f}, {w - 14, 14.0f}, {14.0f, h - 14}, {w - 14, h - 14}})
    rivet(c, {x, y}, 6);
}

void coin(Canvas& c) {
  float r = c.width() / 2.0f;
  Vec2 o{r, r};
  Style s = style(pal::kGold, 4);
  s.gradient = 0.3f;
  // Discs are stacked from large to small: the toothed rim, a dark disc of radius r - 13, then a
  // gold one of r - 16, which leaves a 3 px dark ring.
  shape(c, gear(o, 14, r - 8, r - 3), s);
  shape(c, circle(o, r - 13), style(pal::kGoldDark, 2));
  Style in = style(pal::kGold, 0);
  in.gradient = 0.25f;
  shape(c, circle(o, r - 16), in);
  shape(c, star(o, 5, r * 0.42f, r * 0.18f, -kPi / 2), style(0xffe27a, 2));
}

void lock(Canvas& c) {
  float w = c.width();
  Path shackle;
  // From pi to 2 pi goes over the top because y grows downwards.
  shackle.arcTo({w / 2, 38}, 22, 24, kPi, 2 * kPi);
  c.stroke(shackle.translated(0, 0), 18, solid(rgb(pal::kInk)));
  c.stroke(shackle, 10, linear({0, 10}, {0, 40}, {{0, rgb(pal::kChrome)}, {1, rgb(pal::kSteel)}}));
  Style s = style(pal::kGold, 5);
  shape(c, roundRect(10, 40, w - 20, 50, 10), s);
  c.fill(circle({w / 2, 60}, 7), solid(rgb(pal::kInk)));
  // Together with the circle above, this slightly widening slot forms the keyhole.
  c.fill(poly({{w / 2 - 4, 62}, {w / 2 + 4, 62}, {w / 2 + 5, 78}, {w / 2 - 5, 78}}), solid(rgb(pal::kInk)));
}

void speaker(Canvas& c) {
  Path s = poly({{14, 38}, {30, 38}, {52, 18}, {52, 78}, {30, 58}, {14, 58}});
  shape(c, s, iconStyle());
  for (int i = 0; i < 2; ++i) {
    Path wave;
    // Both waves are centred on the speaker's mouth, with radii 16 and 30. The second wave's ink
    // covers 23 to 37 px and so stays clear of the first one's white, 13 to 19 px.
    wave.arcTo({52, 48}, 16.0f + i * 14, 16.0f + i * 14, -0.8f, 0.8f);
    c.stroke(wave, 14, solid(rgb(pal::kInk)));
    c.stroke(wave, 6, solid(rgb(pal::kWhite)));
  }
}

void cross(Canvas& c) {
  float w = c.width();
  Path x1 = line({{22, 22}, {w - 22, w - 22}}), x2 = line({{w - 22, 22}, {22, w - 22}});
  for (const Path* p : {&x1, &x2}) c.stroke(*p, 24, solid(rgb(pal::kInk)));
  // Red goes on in a second pass, after both ink strokes; otherwise the second stroke's ink would
  // cut across the first bar.
  for (const Path* p : {&x1, &x2}) c.stroke(*p, 14, solid(rgb(pal::kRed)));
}

// The outline runs from the tip down the right side, round the bottom and back up the left as a
// mirror image. The control points next to the arc share its x, so the curves meet it vertically
// and without a kink.
Path dropPath(float w, float h) {
  Path d;
  d.moveTo({w / 2, 8}).cubicTo({w * 0.62f, h * 0.32f}, {w - 14, h * 0.45f}, {w - 14, h * 0.64f});
  d.arcTo({w / 2, h * 0.64f}, w / 2 - 14, h * 0.28f, 0, kPi)
      .cubicTo({14, h * 0.45f}, {w * 0.38f, h * 0.32f}, {w / 2, 8});
  return d.close();
}

void bloodIcon(Canvas& c, uint32_t col) {
  float w = c.width(), h = c.height();
  Style s = style(col, 5);
  // The usual highlight is off because a slanting-drop gloss of its own, the pale ellipse, is
  // painted below.
  s.highlight = 0;
  shape(c, dropPath(w, h), s);
  c.fill(ellipse({w * 0.38f, h * 0.62f}, 6, 10), solid(rgb(0xffffff)), FillRule::NonZero, 0.5f);
  // Splash droplets.
  shape(c, circle({w - 14, h * 0.28f}, 6), style(col, 3));
  shape(c, circle({16, h * 0.36f}, 4.5f), style(col, 3));
}

// The bars span 22 to 42 and 54 to 74, evenly placed about the middle of the 96 px canvas.
void pause(Canvas& c) {
  shape(c, roundRect(22, 16, 20, 64, 6), iconStyle());
  shape(c, roundRect(54, 16, 20, 64, 6), iconStyle());
}

// One drawing serves both pedals, which differ in canvas size as well as in the band's colour, so
// positions are measured from w and h.
void pedal(Canvas& c, bool gas) {
  float w = c.width(), h = c.height();
  c.fill(roundRect(10, 16, w - 16, h - 20, 24), solid(rgb(pal::kInk)), FillRule::NonZero, 0.45f);
  Style s = style(pal::kSteel, 5);
  s.highlightSize = 8;
  Mask m = shape(c, roundRect(8, 8, w - 20, h - 22, 22), s);
  // Rubber ribs.
  for (float y = 30; y < h - 34; y += 22) {
    Path rib = roundRect(28, y, w - 60, 10, 5);
    // A pale copy 2 px lower shows as a lit edge beneath each rib.
    c.fill(rib.translated(0, 2), solid(rgb(0xffffff)), FillRule::NonZero, 0.25f);
    fillClipped(c, rib, m, solid(rgb(pal::kSteelDark)));
  }
  // Coloured band: green for gas, red for brake.
  fillClipped(c, rectPath(0, h - 44, w, 14), m, solid(rgb(gas ? pal::kSignalGreen : pal::kRed)));
  for (auto [x, y] : {std::pair{22.0f, 22.0f}, {w - 26, 22.0f}}) rivet(c, {x, y}, 5);
}

// The fuel dial: a 250 degree scale from E at the lower left, over the top, to F at the lower
// right, centred on the needle's hub (kGaugeHubFromBottom above the sprite's bottom edge). The
// needle turns counter-clockwise with its angle: 0 points straight up (half a tank), 235 points
// at F and 485 (125 one turn on) at E, so a draining tank swings it over the face.
constexpr float kGaugeHubFromBottom = 104;
// These angles grow clockwise from +x, so 145 degrees points left and down.
constexpr float kGaugeStart = kPi * 145 / 180;   // E, in the canvas's y-down angles
// This is 35 degrees plus a full turn. Keeping it larger than kGaugeStart makes the sweep rise
// from E over the top rather than run the short way along the bottom.
constexpr float kGaugeEnd = kPi * 395 / 180;     // F
// Used for the dial, face and colour band; the ticks stay between the bare ends.
constexpr float kGaugeOverhang = kPi * 5 / 180;  // the band runs on a little past E and F

void fuelGauge(Canvas& c) {
  float w = c.width(), h = c.height();
  // On the 300 x 250 canvas the hub lands at {150, 146} and R is 138, so the dial's top is 8 px
  // from the edge.
  Vec2 o{w / 2, h - kGaugeHubFromBottom};
  float R = w / 2 - 12;
  const float from = kGaugeStart - kGaugeOverhang, to = kGaugeEnd + kGaugeOverhang;
  Path dial;
  // close() joins the two ends of the arc with a straight chord, the dial's flat bottom.
  dial.arcTo(o, R, R, from, to).close();
  Style s = style(pal::kSteelDark, 5);
  shape(c, dial, s);
  Path face;
  face.arcTo(o, R - 14, R - 14, from, to).close();
  c.fill(face, radial(o, R, {{0, rgb(pal::kWhite)}, {1, rgb(0xd8d2c4)}}));
  // Red to green scale band, then ticks.
  for (int i = 0; i < 24; ++i) {
    // Each segment runs 0.01 rad into the next so that no hairline of the face shows between them.
    float a0 = from + (to - from) * i / 24, a1 = from + (to - from) * (i + 1) / 24 + 0.01f;
    Path seg;
    // Out along the outer arc and back along the inner one, which gives a closed piece of ring 16
    // px wide.
    seg.arcTo(o, R - 18, R - 18, a0, a1).arcTo(o, R - 34, R - 34, a1, a0).close();
    // Dividing by 23 rather than 24 makes the first segment pure red and the last pure green.
    c.fill(seg, solid(mix(rgb(pal::kRed), rgb(pal::kSignalGreen), i / 23.0f)));
  }
  for (int i = 0; i <= 8; ++i) {
    // Nine ticks, 31.25 degrees apart. The even ones reach 8 px further in; among them are E, F
    // and the half mark, i = 4, at 145 + 125 = 270 degrees, straight up.
    float a = kGaugeStart + (kGaugeEnd - kGaugeStart) * i / 8;
    float r0 = i % 2 ? R - 44 : R - 52;
    c.stroke(line({{o.x + std::cos(a) * r0, o.y + std::sin(a) * r0},
                   {o.x + std::cos(a) * (R - 36), o.y + std::sin(a) * (R - 36)}}),
             4, solid(rgb(pal::kInk)));
  }
  // The letters sit just inside the scale's ends, above the chord.
  auto label = [&](const char* t, float a, uint32_t colour) {
    // The anchor is 76 px from the hub. metalText wants a top left corner, so the offset centres
    // the letter roughly on p.x and puts its foot about 3 px below p.y.
    Vec2 p{o.x + std::cos(a) * (R - 62), o.y + std::sin(a) * (R - 62)};
    metalText(c, t, {p.x - 12, p.y - 26}, 30, colour, 2.5f);
  };
  // Going 0.35 rad, about 20 degrees, beyond the scale's ends places the letters below its
  // outermost ticks.
  label("E", kGaugeStart - 0.35f, pal::kRed);
  label("F", kGaugeEnd + 0.35f, pal::kSignalGreen);
  shape(c, circle(o, 12), style(pal::kSteel, 3));
}

// The hub's centre is 14 px above the bottom, the same point as the pivot of 14 / 130 in
// addUiSprites, so the needle turns about it; change both together. The tip is 112 px from the
// hub, which falls within the gauge's colour band of 104 to 120 px.
void needle(Canvas& c) {
  float w = c.width(), h = c.height();
  // Points up; the pivot is the hub near the bottom.
  Path n = poly({{w / 2, 4}, {w / 2 + 6, h - 16}, {w / 2 - 6, h - 16}});
  shape(c, n, style(pal::kRed, 2.5f));
  shape(c, circle({w / 2, h - 14}, 8), style(pal::kSteelDark, 2.5f));
}

void healthBar(Canvas& c) {
  float w = c.width(), h = c.height();
  Style s = style(pal::kSteelDark, 4);
  shape(c, roundRect(4, 4, w - 8, h - 8, (h - 8) / 2), s);
  // At 420 x 56 this groove measures 396 x 32, exactly the canvas of ui_health_fill.
  c.fill(roundRect(12, 12, w - 24, h - 24, (h - 24) / 2), solid(rgb(pal::kInk)));
}

// Fills its canvas to the edges without an outline. Its pivot is the middle of the left edge, so
// scaling it in x keeps the left end in place.
void healthFill(Canvas& c) {
  float w = c.width(), h = c.height();
  Style s = style(pal::kRed, 0);
  s.highlightSize = 6;
  s.highlight = 0.45f;
  shape(c, roundRect(0, 0, w, h, 6), s);
}

void stageIcon(Canvas& c) {
  float r = c.width() / 2.0f;
  Style s = style(pal::kOrange, 3);
  // Three points with notches at 0.866 of their radius give a six-cornered outline, close to a
  // nut, and the dark disc is its hole.
  shape(c, star({r, r}, 3, r - 4, (r - 4) * 0.866f, kPi / 6).rotated({r, r}, 0), s);
  c.fill(circle({r, r}, r * 0.3f), solid(rgb(pal::kInk)));
}

// The map panel's picture of map `map` (1..6), in its look's colours: sky, sun or moon, the far
// skyline, the middle strip's shapes, the ground with its cover and a prop, and a car on the road.
void mapPicture(Canvas& c, int map) {
  // Painted from the sky forwards, each layer covering the one before. The look supplies colours
  // and shapes, while the map number also shifts the waves of the skyline and road, so maps with
  // the same shapes still differ.
  const Look& L = look(map);
  float w = c.width(), h = c.height();
  Path frame = roundRect(6, 6, w - 12, h - 12, 22);
  Mask clip = c.mask(frame);
  // Cuts a shape to the rounded picture area, so scenery may run past the canvas edge without
  // showing outside the frame.
  auto fill = [&](const Path& p, const Paint& paint, float opacity = 1.0f) {
    c.fill(maskIntersect(c.mask(p), clip), paint, opacity);
  };
  fill(rectPath(0, 0, w, h),
       linear({0, 0}, {0, h * 0.75f}, {{0, rgb(L.skyTop)}, {0.6f, rgb(L.skyMid)}, {1, rgb(L.skyHaze)}}));
  if (L.stars) {
    // The seed does not depend on the map, and the stars keep to the upper 45 percent of the sky.
    Rng stars(1101);
    for (int i = 0; i < 40; ++i)
      fill(circle({stars.range(10, w - 10), stars.range(10, h * 0.45f)}, stars.range(0.8f, 1.8f)),
           solid(rgb(0xfff8e0)), stars.range(0.5f, 1));
  }
  // A look with sunR of 0 or less gets a pale disc at a fixed place instead of a sun. Capping sunY
  // at 0.45 keeps a low sun in the upper half of the picture; the disc's size is always 26 px.
  Vec2 sun{w * (L.sunR > 0 ? L.sunX : 0.78f), h * (L.sunR > 0 ? std::min(L.sunY, 0.45f) : 0.25f)};
  fill(circle(sun, 26), solid(rgb(L.sunR > 0 ? L.sun : 0xfff0b0)), 0.9f);
  for (int i = 0; i < std::min(L.clouds, 3); ++i) {
    Path cloud;
    // Up to three clouds at 20, 50 and 80 percent of the width, the middle one slightly lower.
    float x = w * (0.2f + 0.3f * i), y = h * (0.18f + 0.08f * (i % 2));
    cloud.circle({x - 16, y + 4}, 12).circle({x, y - 4}, 16).circle({x + 16, y + 4}, 12);
    fill(cloud, solid(rgb(L.cloud)), 0.8f);
  }
  // The far skyline.
  Path far;
  far.moveTo({0, h});
  // Samples the skyline at 97 points from left to right. The sum of two sines is the default
  // height; the mountain and dune cases replace it. The power of 2.5 narrows the peaks and widens
  // the valleys, with peaks up to 70 px above the base line.
  for (int i = 0; i <= 96; ++i) {
    float x = w * i / 96, t = x / w;
    float y = h * 0.55f + 18 * std::sin(t * 7 + map) + 10 * std::sin(t * 17);
    if (L.far == FarShape::Mountains)
      y = h * 0.62f - 70 * std::pow(std::abs(std::sin(t * 3 * kPi + map)), 2.5f);
    if (L.far == FarShape::Dunes) y = h * 0.6f + 10 * std::sin(t * 5 + map) + 5 * std::sin(t * 13);
    far.lineTo({x, y});
  }
  far.lineTo({w, h}).close();
  fill(far, solid(rgb(L.farFront)));
  if (L.snowCaps) {
    Path snow = rectPath(0, 0, w, h * 0.42f);
    // Snow lands just where the skyline rises above 0.42 h. At 270 px that is y = 113, and the
    // highest mountain peaks, near 97, get about 16 px of it.
    c.fill(maskIntersect(maskIntersect(c.mask(far), c.mask(snow)), clip), solid(rgb(0xf4f8fc)), 0.9f);
  }
  // The middle strip's shapes.
  Rng rng(1100);
  for (int i = 0; i < 7; ++i) {
    // The height is drawn for each i before the shape is chosen, so skipping a mesa does not shift
    // the random sequence.
    float x = 20 + i * 66.0f, bh = rng.range(30, 70), base = h * 0.8f;
    Color col = rgb(L.midColour);
    if (L.mid == MidShape::Factories) {
      fill(rectPath(x, base - bh, 44, bh), solid(col));
      if (i % 2) fill(rectPath(x + 30, base - bh - 26, 8, 26), solid(col));
      for (int k = 0; k < 3; ++k)
        fill(rectPath(x + 8 + (k % 2) * 18, base - bh + 8 + k * 14, 8, 8), solid(rgb(pal::kGold)), 0.8f);
    } else if (L.mid == MidShape::Mesas) {
      // A mesa is 88 px wide but the steps are 66, so every other one is left out.
      if (i % 2) continue;
      fill(poly({{x - 30, base}, {x - 14, base - bh - 20}, {x + 40, base - bh - 16}, {x + 58, base}}),
           solid(col));
    } else {
      Path pile;
      // A quadratic curve rises half as high as its control point: for bh = 50 the control is 60
      // px up and the pile 30 px high.
      pile.moveTo({x - 34, base}).quadTo({x, base - bh * 1.2f}, {x + 34, base}).close();
      fill(pile, solid(col));
    }
  }
  // The ground: the cover's band and the dirt beneath.
  auto roadY = [&](float x) { return h * 0.8f + 8 * std::sin(x / w * 9 + map * 2); };
  // roadY swings 8 px either side of 0.8 h. The ground, the prop and the car all take their height
  // from it, so they stay together if it changes.
  Path road;
  road.moveTo({0, h});
  for (int i = 0; i <= 48; ++i) road.lineTo({w * i / 48, roadY(w * i / 48)});
  road.lineTo({w, h}).close();
  // The gradient follows the canvas, not the wavy surface. Cover turns to dirt between 0.3 and
  // 0.35 of its length, around y = 230 at 270 px, so that border is level.
  fill(road,
       linear({0, h * 0.78f}, {0, h},
              {{0, rgb(L.coverMid)}, {0.3f, rgb(L.coverDark)}, {0.35f, rgb(L.dirt)}, {1, rgb(L.dirtDark)}}));
  // The look's first prop, as a simple silhouette on the right.
  {
    // The extra 2 px sink the prop's foot into the ground.
    float px = w * 0.78f, py = roadY(w * 0.78f) + 2;
    Color dark = shade(rgb(L.farFront), -0.45f);
    switch (L.props[0]) {
      case Prop::Tree:
        fill(rectPath(px - 4, py - 40, 8, 40), solid(rgb(pal::kBrown)));
        fill(circle({px, py - 56}, 26), solid(rgb(L.coverMid)));
        break;
      case Prop::Pine:
        fill(poly({{px, py - 90}, {px + 26, py - 10}, {px - 26, py - 10}}), solid(rgb(0x3f6a3a)));
        // The white tip repeats the tree's own slope: 30 px down an 80 px tall triangle the
        // half-width is 9.75, drawn as 10.
        if (L.fenceSnow)
          fill(poly({{px, py - 90}, {px + 10, py - 60}, {px - 10, py - 60}}), solid(rgb(0xf4f8fc)));
        break;
      case Prop::Cactus:
        fill(roundRect(px - 8, py - 70, 16, 70, 8), solid(rgb(0x5f8a3a)));
        fill(roundRect(px - 26, py - 50, 12, 30, 6), solid(rgb(0x5f8a3a)));
        // Joins the side arm to the trunk.
        fill(roundRect(px - 26, py - 28, 26, 10, 5), solid(rgb(0x5f8a3a)));
        break;
      default: {  // a bare tree
        Path t;
        t.moveTo({px, py}).lineTo({px, py - 50}).lineTo({px - 20, py - 76});
        t.moveTo({px, py - 50})
            .lineTo({px + 18, py - 80})
            .moveTo({px + 8, py - 64})
            .lineTo({px + 26, py - 66});
        c.fill(maskIntersect(c.mask(strokePath(t, 6)), clip), solid(dark));
      }
    }
  }
  // A little car on the road.
  float cx = w * 0.35f, cy = roadY(cx) - 14;
  // The body stays level whatever the road's slope, and the wheels reach 3 px below the road line
  // so that they do not float.
  fill(roundRect(cx - 30, cy - 12, 60, 18, 6), solid(rgb(pal::kOrange)));
  fill(roundRect(cx - 10, cy - 26, 26, 16, 5), solid(rgb(pal::kOrange)));
  for (float dx : {-18.0f, 18.0f}) {
    // These go straight to the canvas without the clip, which works because the car is well inside
    // the frame.
    c.fill(circle({cx + dx, cy + 8}, 9), solid(rgb(pal::kInk)));
    c.fill(circle({cx + dx, cy + 8}, 4), solid(rgb(pal::kSteelLight)));
  }
  Style fs = style(pal::kSteelDark, 4);
  // Even-odd filling turns the two nested rectangles into a ring; filled as a solid shape, the
  // frame would cover the picture.
  fs.rule = FillRule::EvenOdd;
  Path ring = roundRect(2, 2, w - 4, h - 4, 26);
  ring.append(roundRect(12, 12, w - 24, h - 24, 16));
  // Comes after the scenery so that the ring, 2 to 12 px from the edge, hides the clip's border at
  // 6 px.
  shape(c, ring, fs);
  // letterStrokes has digits for 1 to 6, so another map number would need its strokes added there.
  metalText(c, std::to_string(map).c_str(), {24, 22}, 48, pal::kGold, 3);
}

void maxBadge(Canvas& c) {
  float w = c.width(), h = c.height();
  Style s = style(pal::kRed, 4);
  shape(c, roundRect(4, 4, w - 8, h - 8, 18), s);
  // On the 80 px high badge the text is 52 px tall, with 14 px above and below.
  metalText(c, "MAX", {20, 14}, h - 28, pal::kWhite, 2.5f);
}

void arrow(Canvas& c, bool left) {
  float w = c.width();
  Path a = poly({{18, 60}, {62, 18}, {62, 42}, {102, 42}, {102, 78}, {62, 78}, {62, 102}});
  // The points describe the left arrow; a negative x scale about the centre line mirrors them for
  // the right one.
  if (!left) a = a.scaled({w / 2, 0}, -1, 1);
  shape(c, a, iconStyle());
}

void play(Canvas& c) { shape(c, poly({{30, 14}, {106, 60}, {30, 106}}), iconStyle()); }

void tilt(Canvas& c, bool left) {
  float w = c.width();
  Vec2 o{w / 2, w / 2 + 8};
  Path arc;
  arc.arcTo(o, 44, 44, -kPi * 0.95f, -kPi * 0.15f);
  // The head is placed relative to the arc's end at -0.15 pi, so the angle here must match the one
  // in arcTo.
  Path head = poly({{o.x + 44 * std::cos(-kPi * 0.15f) - 22, o.y + 44 * std::sin(-kPi * 0.15f) - 10},
                    {o.x + 44 * std::cos(-kPi * 0.15f) + 18, o.y + 44 * std::sin(-kPi * 0.15f) - 16},
                    {o.x + 44 * std::cos(-kPi * 0.15f) + 8, o.y + 44 * std::sin(-kPi * 0.15f) + 26}});
  // Arc and head are mirrored together to stay attached. The car body below is turned by the
  // opposite sign instead, since a positive angle is clockwise here.
  if (left) {
    arc = arc.scaled({w / 2, 0}, -1, 1);
    head = head.scaled({w / 2, 0}, -1, 1);
  }
  c.stroke(arc, 30, solid(rgb(pal::kInk)));
  c.fill(strokePath(head, 10), solid(rgb(pal::kInk)));
  // White follows once both ink shapes are down, so no dark line separates the shaft from the
  // head.
  c.stroke(arc, 18, solid(rgb(pal::kWhite)));
  c.fill(head, solid(rgb(pal::kWhite)));
  // A small car body under the arrow.
  shape(c, roundRect(30, 86, 80, 22, 8).rotated({70, 96}, left ? -0.25f : 0.25f), iconStyle(pal::kOrange));
}

void garage(Canvas& c) {
  Path house = poly({{10, 54}, {60, 14}, {110, 54}, {100, 54}, {100, 108}, {20, 108}, {20, 54}});
  shape(c, house, iconStyle());
  Mask door = c.mask(rectPath(34, 62, 52, 46));
  c.fill(door, solid(rgb(pal::kSteelDark)));
  // Four slats at y 70 to 100, 2 px narrower than the door on each side.
  for (float y = 70; y < 108; y += 10) c.fill(rectPath(36, y, 48, 3), solid(rgb(pal::kSteelLight)));
}

void restart(Canvas& c) {
  Vec2 o{60, 62};
  Path arc;
  // The arc covers 315 degrees and leaves its gap at the top; the head sits over its starting end,
  // at the upper right.
  arc.arcTo(o, 36, 36, -kPi * 0.35f, kPi * 1.4f);
  Path head = poly({{o.x + 20, o.y - 56}, {o.x + 46, o.y - 18}, {o.x + 2, o.y - 14}});
  c.stroke(arc, 28, solid(rgb(pal::kInk)));
  c.fill(strokePath(head, 10), solid(rgb(pal::kInk)));
  c.stroke(arc, 16, solid(rgb(pal::kWhite)));
  c.fill(head, solid(rgb(pal::kWhite)));
}

void video(Canvas& c) {
  shape(c, roundRect(10, 32, 72, 56, 10), iconStyle());
  shape(c, poly({{82, 52}, {110, 34}, {110, 86}, {82, 68}}), iconStyle());
  c.fill(poly({{34, 46}, {60, 60}, {34, 74}}), solid(rgb(pal::kRed)));
}

void close(Canvas& c) {
  float w = c.width();
  shape(c, circle({w / 2, w / 2}, w / 2 - 6), style(pal::kRed, 5));
  Path x1 = line({{36, 36}, {w - 36, w - 36}}), x2 = line({{w - 36, 36}, {36, w - 36}});
  // A single pass is enough, as these strokes have no ink edge that could cut through the
  // crossing.
  for (const Path* p : {&x1, &x2}) c.stroke(*p, 14, solid(rgb(pal::kWhite)));
}

}  // namespace

// The ui helper fills in the scale, the group and a centred pivot, so entries name a pivot just
// where the drawing needs another one. The maps call sprite() directly because their names are
// built at run time.
void addUiSprites(std::vector<SpriteDef>& out) {
  auto ui = [&](const char* id, int w, int h, std::function<void(Canvas&)> fn, Vec2 pivot = {0.5f, 0.5f}) {
    out.push_back(sprite(id, w, h, kUi, Group::Ui, std::move(fn), pivot));
  };
  ui("ui_button", 360, 128, button);
  ui("ui_button_round", 144, 144, roundButton);
  ui("ui_panel", 256, 256, panel);
  ui("ui_coin", 72, 72, coin);
  ui("ui_lock", 80, 96, lock);
  ui("ui_sound", 96, 96, speaker);
  ui("ui_sound_cross", 96, 96, cross);
  ui("ui_blood_dark", 96, 112, [](Canvas& c) { bloodIcon(c, pal::kBloodDark); });
  ui("ui_blood_red", 96, 112, [](Canvas& c) { bloodIcon(c, pal::kRed); });
  ui("ui_pause", 96, 96, pause);
  ui("ui_gas", 200, 280, [](Canvas& c) { pedal(c, true); });
  ui("ui_brake", 220, 200, [](Canvas& c) { pedal(c, false); });
  ui("ui_fuel_gauge", 300, 250, fuelGauge);
  ui("ui_fuel_needle", 24, 130, needle, {0.5f, 14.0f / 130});
  ui("ui_health_bar", 420, 56, healthBar);
  ui("ui_health_fill", 396, 32, healthFill, {0.0f, 0.5f});
  ui("ui_stage_icon", 48, 48, stageIcon);
  // Counts from 1, since n goes to look() and is also the number printed on the picture.
  for (int n = 1; n <= kLookCount; ++n)
    out.push_back(sprite("ui_map_" + std::to_string(n), 480, 270, kUi, Group::Ui,
                         [n](Canvas& c) { mapPicture(c, n); }));
  ui("ui_max", 176, 80, maxBadge);
  ui("ui_arrow_left", 120, 120, [](Canvas& c) { arrow(c, true); });
  ui("ui_arrow_right", 120, 120, [](Canvas& c) { arrow(c, false); });
  ui("ui_play", 120, 120, play);
  ui("ui_tilt_left", 140, 140, [](Canvas& c) { tilt(c, true); });
  ui("ui_tilt_right", 140, 140, [](Canvas& c) { tilt(c, false); });
  ui("ui_garage", 120, 120, garage);
  ui("ui_restart", 120, 120, restart);
  ui("ui_video", 120, 120, video);
  ui("ui_close", 120, 120, close);
  ui("ui_white", 8, 8, [](Canvas& c) { c.fill(rectPath(0, 0, 8, 8), solid(rgb(0xffffff))); });
}

}  // namespace artgen
