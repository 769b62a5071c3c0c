// Wheels and the upgradeable car parts, one look per stage (0 = rusty junk ... 5 = chrome and gold).
#include <string>

#include "tools/artgen/src/draw_util.h"

namespace artgen {
namespace {

// ------------------------------------------------------------------ wheels (120 x 120, r = 0.47 m)

void tyre(Canvas& c, Vec2 o, float R, int stage) {
  // The rubber disc stops 2 px short of R, and the tread blocks and studs below stick out past it.
  Style s = style(0x2c2826, 2.5f);
  s.highlight = 0.12f;
  shape(c, circle(o, R - 2), s);
  // Tread: blocks around the rim, bigger and rougher on the off-road stages.
  int blocks = stage == 0 ? 0 : (stage == 1 || stage == 4 ? 14 : 20);
  // A block ends at R + 0.4 * depth from the hub. With wheel()'s R of 57 and the deepest tread, 7,
  // that is 59.8 px, just inside the 60 px half-canvas.
  float depth = stage == 4 ? 7 : (stage == 1 ? 6 : 4);
  for (int i = 0; i < blocks; ++i) {
    float a = 2 * kPi * i / blocks;
    // Built at three o'clock, then turned about the hub into its place.
    Path b = roundRect(o.x + R - 2 - depth * 0.6f, o.y - 5, depth + 2, 10, 2).rotated(o, a);
    // The ink goes down first, 2 px wider than the block on each side; the block's own fill then
    // leaves just that rim showing.
    c.fill(strokePath(b, 4), solid(rgb(pal::kInk)));
    c.fill(b, solid(rgb(0x3d3835)));
  }
  // Stage 3 adds 16 pointed studs to its 20 blocks. The half step in the angle puts the first stud
  // at 11.25 degrees.
  if (stage == 3) {
    for (int i = 0; i < 16; ++i) {
      float a = 2 * kPi * (i + 0.5f) / 16;
      Path sp = poly({{o.x + R - 4, o.y - 3}, {o.x + R + 1, o.y}, {o.x + R - 4, o.y + 3}}).rotated(o, a);
      shape(c, sp, style(pal::kSteelLight, 1));
    }
  }
  // Worn sidewall ring.
  c.stroke(circle(o, R - 12), 2, solid(rgb(0x4a4440)), 0.8f);
  // A soft light from the upper left that has faded out at 0.6 of its radius. The rim is drawn
  // later and covers its middle part.
  c.fill(circle(o, R - 2), radial({o.x - R * 0.4f, o.y - R * 0.5f}, R * 1.3f,
                                  {{0, rgb(0xffffff, 0.12f)}, {0.6f, rgb(0xffffff, 0.0f)}}));
}

// Paints from back to front: tyre, rim, the stage's pattern, hub, glint. The stage must be 0 to 5,
// because it indexes the rim and hub colours without a check.
void wheel(Canvas& c, int stage) {
  Vec2 o{60, 60};
  float R = 57;
  tyre(c, o, R, stage);
  // The smaller rim of stage 4 leaves 25 px of rubber showing instead of 21.
  float rim = stage == 4 ? 30 : 34;
  uint32_t rimCol[6] = {pal::kSteel,     pal::kSteelLight, pal::kChrome,
                        pal::kSteelDark, pal::kOrange,     pal::kChrome};
  Style rs = style(rimCol[stage], 2.5f);
  rs.gradient = 0.35f;
  Mask rm = shape(c, circle(o, rim), rs);
  c.stroke(circle(o, rim - 4), 2, solid(rgb(pal::kInk)), 0.5f);
  switch (stage) {
    case 0: {
      Rng rng(40);
      // The box is the rim's bounding square, 60 plus or minus 34.
      spots(c, rm, rng, {26, 26, 94, 94}, 10, 3, 8, rgb(pal::kRust), 0.7f);
      for (int i = 0; i < 4; ++i) {
        // Starting at 45 degrees puts the four holes on the diagonals.
        float a = kPi / 4 + kPi / 2 * i;
        c.fill(circle({o.x + std::cos(a) * 20, o.y + std::sin(a) * 20}, 5), solid(rgb(pal::kInk)));
      }
      break;
    }
    case 1:
      for (int i = 0; i < 5; ++i) {
        // Since y grows downwards, taking off a quarter turn puts the first hole at the top.
        float a = 2 * kPi * i / 5 - kPi / 2;
        c.fill(circle({o.x + std::cos(a) * 21, o.y + std::sin(a) * 21}, 6), solid(rgb(pal::kInk)));
      }
      break;
    case 2:
    case 4:
    case 5: {
      int n = stage == 2 ? 5 : (stage == 4 ? 6 : 5);
      // Dark openings between spokes.
      for (int i = 0; i < n; ++i) {
        // The half step centres each opening between two spokes, so one spoke points straight up.
        // With five openings the first is centred 36 degrees to the right of the top.
        float a = 2 * kPi * (i + 0.5f) / n - kPi / 2;
        // A kite with its inner tip 12 px from the centre, just clear of the 10 px hub. Its sides
        // open 0.38 rad, about 22 degrees, either way, which leaves roughly 28 degrees of metal
        // between five openings and 16 between six.
        Path hole = poly({{o.x + std::cos(a - 0.38f) * (rim - 6), o.y + std::sin(a - 0.38f) * (rim - 6)},
                          {o.x + std::cos(a) * 12, o.y + std::sin(a) * 12},
                          {o.x + std::cos(a + 0.38f) * (rim - 6), o.y + std::sin(a + 0.38f) * (rim - 6)},
                          {o.x + std::cos(a) * (rim - 4), o.y + std::sin(a) * (rim - 4)}});
        c.fill(strokePath(hole, 3), solid(rgb(pal::kInk)));
        c.fill(hole, solid(rgb(0x1e1a18)));
      }
      if (stage == 5) {
        Style g = style(pal::kGold, 2);
        // Must come before the hub, whose 10 px disc covers the star's middle and leaves the
        // points showing.
        shape(c, star(o, 5, 18, 8, -kPi / 2), g);
      }
      break;
    }
    case 3:
      for (int i = 0; i < 8; ++i) {
        float a = 2 * kPi * i / 8;
        // The spokes all start at the centre; the hub drawn below hides where they meet.
        c.stroke(line({o, {o.x + std::cos(a) * (rim - 4), o.y + std::sin(a) * (rim - 4)}}), 5,
                 solid(rgb(pal::kRed)));
      }
      break;
  }
  uint32_t hub[6] = {pal::kSteelDark, pal::kSteel, pal::kSteelLight, pal::kRed, pal::kSteelDark, pal::kGold};
  shape(c, circle(o, 10), style(hub[stage], 2));
  for (int i = 0; i < 5; ++i) {
    float a = 2 * kPi * i / 5;
    rivet(c, {o.x + std::cos(a) * 6, o.y + std::sin(a) * 6}, 1.6f);
  }
  // Bright rim glint, top-left.
  Path glint;
  // Angles run clockwise on the y-down canvas, so 1.05 to 1.45 pi (189 to 261 degrees) is the
  // upper left of the rim.
  glint.arcTo(o, rim - 2, rim - 2, kPi * 1.05f, kPi * 1.45f);
  c.stroke(glint, 3, solid(rgb(0xffffff)), 0.6f);
}

// ------------------------------------------------------------------ engine (128 x 96)

void engine(Canvas& c, int stage) {
  // Layers are painted back to front, and the stage changes the colours, the number of cylinders
  // and headers, and which extras sit on top.
  uint32_t col = stageColour(stage), acc = stageAccent(stage);
  Rng rng(100 + stage);
  // Oil pan and block.
  shape(c, roundRect(24, 70, 72, 16, 5), style(pal::kSteelDark, 3));
  Mask block = shape(c, roundRect(18, 40, 84, 36, 6), style(col, 3));
  // Integer division makes the count grow at every second stage: 3, 4, 4, 5, 5, 6 for stages 0 to
  // 5.
  int cyl = 3 + (stage + 1) / 2;
  for (int i = 0; i < cyl; ++i) {
    // The cylinders share 76 px of the block, with a seam in the middle of each share. Four of
    // them get 19 px each, so the seams are at 31.5, 50.5, 69.5 and 88.5.
    float w = 76.0f / cyl;
    seam(c, line({{22 + w * i + w / 2, 46}, {22 + w * i + w / 2, 70}}), 2, 0.35f);
  }
  if (stage == 0) spots(c, block, rng, {18, 40, 102, 76}, 10, 2, 6, rgb(pal::kRustDark), 0.6f);
  // Head and valve cover.
  shape(c, roundRect(14, 28, 92, 14, 4), style(pal::kSteelLight, 3));
  Mask cover = shape(c, roundRect(22, 18, 76, 14, 6), style(acc, 3));
  for (int i = 0; i < 5; ++i)
    fillClipped(c, rectPath(30.0f + i * 14, 20, 5, 10), cover, solid(rgb(0xffffff)), 0.25f);
  // Pulley and belt on the front.
  shape(c, circle({108, 62}, 12), style(pal::kSteelDark, 2.5f));
  shape(c, circle({108, 62}, 5), style(pal::kSteelLight, 1.5f));
  // Exhaust headers.
  for (int i = 0; i < (stage >= 3 ? 3 : 2); ++i) {
    // The pipes start 16 px apart and run together at {10, 90}. Drawing them after the block and
    // pan keeps them in front.
    Path ex = line({{30.0f + i * 16, 52}, {26.0f + i * 16, 84}, {10, 90}});
    c.stroke(ex, 8, solid(rgb(pal::kInk)));
    c.stroke(ex, 4, solid(rgb(stage >= 5 ? pal::kChrome : pal::kRustLight)));
  }
  // From stage 4 the filter's half-width drops from 22 to 18, so it spans 42 to 78 and stays
  // within the sides of the blower that is painted over it.
  if (stage >= 2) {  // air filter
    shape(c, ellipse({60, 12}, stage >= 4 ? 18 : 22, 8),
          style(stage >= 5 ? pal::kChrome : pal::kSteel, 2.5f));
  }
  if (stage >= 4) {  // blower with a scoop
    shape(c, roundRect(40, 2, 40, 16, 4), style(stage == 5 ? pal::kGold : pal::kSteelLight, 2.5f));
    for (int i = 0; i < 4; ++i) seam(c, line({{46.0f + i * 9, 5}, {46.0f + i * 9, 15}}), 1.5f, 0.5f);
  }
  for (float x : {24.0f, 96.0f}) rivet(c, {x, 35}, 2.2f);
}

// ------------------------------------------------------------------ transmission (128 x 96)

void transmission(Canvas& c, int stage) {
  uint32_t col = stageColour(stage), acc = stageAccent(stage);
  // Bell housing (front, left) narrowing to the tail shaft (right).
  Path housing = poly({{10, 16}, {46, 22}, {92, 34}, {92, 62}, {46, 74}, {10, 80}});
  Mask hm = shape(c, housing, style(col, 3));
  if (stage == 0) {
    Rng rng(200);
    // The box matches the housing's bounds, and the rust goes on before the seams and gears so
    // that these stay on top.
    spots(c, hm, rng, {10, 16, 92, 80}, 9, 2, 7, rgb(pal::kRustDark), 0.6f);
  }
  for (int i = 0; i < 3; ++i) seam(c, line({{30.0f + i * 20, 24}, {30.0f + i * 20, 72}}), 2, 0.3f);
  shape(c, roundRect(90, 40, 30, 16, 4), style(pal::kSteel, 3));
  shape(c, roundRect(112, 36, 10, 24, 3), style(pal::kSteelDark, 2.5f));
  // Gears showing through a cut-away window; more gears on the better boxes.
  int gears = 1 + (stage + 1) / 2;
  // Gives 1, 2, 2, 3, 3, 4 gears for stages 0 to 5. Their radii shrink from 17 by 3 px each while
  // their centres stay 18 px apart, so neighbours overlap and the later gear lies on top. The
  // fourth, at x = 80 with radius 8, still ends before the housing does at 92.
  for (int i = 0; i < gears; ++i) {
    float r = 17 - i * 3.0f;
    Vec2 p{26.0f + i * 18, 48};
    Style g = style(acc, 2);
    g.gradient = 0.35f;
    // The tooth count comes to 10 + i, and each gear is turned 0.1 rad further than the one
    // before, so the teeth do not line up.
    shape(c, gear(p, 10 + i * 2 - i, r - 4, r, 0.1f * i), g);
    shape(c, circle(p, r * 0.35f), style(pal::kSteelDark, 1.5f));
  }
  for (float y : {22.0f, 74.0f}) rivet(c, {14, y}, 2.2f);
  rivet(c, {86, 38}, 2);
  rivet(c, {86, 58}, 2);
  // Shift lever.
  c.stroke(line({{60, 30}, {66, 4}}), 7, solid(rgb(pal::kInk)));
  // 3 px of steel over 7 px of ink leaves a 2 px dark edge on each side.
  c.stroke(line({{60, 30}, {66, 4}}), 3, solid(rgb(pal::kSteelLight)));
  shape(c, circle({66, 6}, 6), style(stage >= 4 ? pal::kRed : pal::kBlack, 2));
}

// ------------------------------------------------------------------ fuel tank (128 x 96)

void fuelTank(Canvas& c, int stage) {
  uint32_t col[6] = {pal::kRust, pal::kOlive, pal::kSteel, 0x3f6fa0, pal::kRed, pal::kChrome};
  // Stages 0 and 1 are finished in this branch and return; the code after it deals with stages 2
  // to 5.
  if (stage <= 1) {  // jerry can
    Path can;
    can.moveTo({34, 14}).lineTo({84, 14}).lineTo({96, 26}).lineTo({96, 88}).lineTo({26, 88}).lineTo({26, 24});
    can.close();
    Mask m = shape(c, can, style(col[stage], 3));
    // Two faint strokes from corner to corner look like the cross pressed into the can's side.
    c.stroke(line({{36, 38}, {86, 78}}), 6, solid(rgb(pal::kInk)), 0.35f);
    c.stroke(line({{86, 38}, {36, 78}}), 6, solid(rgb(pal::kInk)), 0.35f);
    if (stage == 0) {
      Rng rng(300);
      spots(c, m, rng, {26, 14, 96, 88}, 12, 2, 7, rgb(pal::kRustDark), 0.6f);
    }
    shape(c, roundRect(40, 4, 30, 12, 4), style(pal::kSteelDark, 3));  // handle
    // A dark slot inside the handle stands in for an opening; nothing is cut out.
    c.fill(roundRect(46, 7, 18, 5, 2), solid(rgb(pal::kInk)));
    shape(c, roundRect(82, 6, 14, 12, 3), style(pal::kSteelLight, 2.5f));  // spout cap
    return;
  }
  // Cylindrical tanks with straps; the top stages get two.
  int tanks = stage == 5 ? 2 : 1;
  for (int t = 0; t < tanks; ++t) {
    // A single tank covers y 24 to 80. Two tanks are 36 px high and start at 10 and 50, which
    // leaves 4 px between them.
    float y = tanks == 1 ? 24 : 10 + t * 40;
    float h = tanks == 1 ? 56 : 36;
    Style s = style(col[stage], 3);
    s.gradient = 0.4f;
    shape(c, roundRect(10, y, 108, h, h * 0.45f), s);
    for (float x : {34.0f, 92.0f}) {
      // The straps stand out 3 px above and below the tank, so they seem to wrap round it.
      shape(c, rectPath(x, y - 3, 8, h + 6), style(stage >= 4 ? pal::kInk : pal::kSteelDark, 2));
      rivet(c, {x + 4, y + h / 2}, 2);
    }
  }
  // Filler cap.
  shape(c, roundRect(56, stage == 5 ? 2 : 14, 16, 12, 3),
        style(stage >= 4 ? pal::kGold : pal::kSteelLight, 2.5f));
  // The fixed y suits just the single tank of these two stages. It is painted after the straps and
  // therefore crosses them.
  if (stage == 3 || stage == 4) {  // racing stripe
    c.fill(rectPath(10, 48, 108, 6), solid(rgb(pal::kWhite)), FillRule::NonZero, 0.8f);
  }
}

// ------------------------------------------------------------------ suspension (64 x 128, vertical)

void suspension(Canvas& c, int stage) {
  uint32_t spring[6] = {pal::kRust, pal::kOliveLight, pal::kSteelLight, pal::kGold, pal::kRed, pal::kChrome};
  // Damper body and rod.
  shape(c, roundRect(27, 8, 10, 60, 3), style(pal::kChrome, 2.5f));
  // Drawn over the rod's lower end, so the rod seems to slide into the body.
  shape(c, roundRect(22, 56, 20, 56, 5), style(stage >= 5 ? pal::kGold : pal::kSteelDark, 3));
  if (stage >= 3) shape(c, roundRect(42, 70, 14, 34, 5), style(stage >= 5 ? pal::kGold : pal::kSteel, 2.5f));
  // Mounting eyes.
  for (float y : {10.0f, 116.0f}) {
    shape(c, circle({32, y}, 9), style(pal::kSteel, 2.5f));
    c.fill(circle({32, y}, 4), solid(rgb(pal::kInk)));
  }
  // Coil spring between the seats, more and thicker coils on the better stages.
  shape(c, roundRect(12, 18, 40, 8, 3), style(pal::kSteel, 2.5f));
  shape(c, roundRect(12, 98, 40, 8, 3), style(pal::kSteel, 2.5f));
  // Stages 0 to 5 get 5, 5, 6, 6, 7, 7 coils, while the wire grows evenly from 5 to 8 px.
  int coils = 5 + stage / 2;
  float w = 5 + stage * 0.6f;
  // The coil is a flat zigzag between x = 14 and x = 50, with two segments per coil. It fills y 26
  // to 98, exactly the space between the two seats: five coils make 11 points 7.2 px apart.
  std::vector<Vec2> pts;
  for (int i = 0; i <= coils * 2; ++i)
    pts.push_back({i % 2 == 0 ? 14.0f : 50.0f, 26 + 72.0f * i / (coils * 2)});
  Path coil;
  coil.polyline(pts);
  c.stroke(coil, w + 5, solid(rgb(pal::kInk)));
  // The gradient runs across the spring, dark at both sides and lightest at 40 percent, which
  // makes the zigzag look round.
  c.stroke(coil, w,
           linear({14, 0}, {50, 0},
                  {{0, shade(rgb(spring[stage]), -0.3f)},
                   {0.4f, shade(rgb(spring[stage]), 0.35f)},
                   {1, shade(rgb(spring[stage]), -0.35f)}}));
}

// ------------------------------------------------------------------ armor, gun, saw

void armorPlate(Canvas& c, int kind) {
  // The kind is 0 to 2 and indexes this table unchecked; it is not one of the six upgrade stages.
  uint32_t col[3] = {pal::kRust, pal::kSteel, pal::kSteelDark};
  // Kind 2 has pointed ends; the others are rounded bars. Both shapes leave some 10 px free at the
  // top, where the spikes of kind 2 go.
  Path plate = kind == 2 ? poly({{10, 12}, {144, 8}, {154, 30}, {144, 56}, {10, 52}, {4, 30}})
                         : roundRect(6, 10, 148, 42, kind == 0 ? 3 : 8);
  Mask m = shape(c, plate, style(col[kind], 3));
  Rng rng(400 + kind);
  if (kind == 0) {
    spots(c, m, rng, {6, 10, 154, 52}, 16, 3, 9, rgb(pal::kRustDark), 0.6f);
    seam(c, line({{60, 10}, {66, 52}}), 2, 0.5f);
  }
  if (kind >= 1) {
    for (int i = 0; i < 4; ++i)
      fillClipped(c, rectPath(16.0f + i * 36, 10, 10, 44), m, solid(rgb(0xffffff)), 0.08f);
  }
  int n = kind == 0 ? 4 : 6;
  for (int i = 0; i < n; ++i) {
    // Spreads the rivets evenly from x = 16 to x = 144, 25.6 px apart for six of them. Dividing by
    // n - 1 needs n to be at least 2; here it is 4 or 6.
    float x = 16 + (128.0f * i) / (n - 1);
    rivet(c, {x, 18}, 3);
    rivet(c, {x, 44}, 3);
  }
  if (kind == 2) {  // spikes along the top
    for (int i = 0; i < 5; ++i) {
      float x = 24 + i * 28.0f;
      shape(c, poly({{x - 7, 11}, {x, 0.5f}, {x + 7, 11}}), style(pal::kSteelLight, 1.5f));
    }
  }
}

// The pivot given in addPartSprites, {0.25, 0.1} of 136 x 62, is 34 px from the left and about 6
// px above the bottom: the middle of the mount's foot. Move both together. The barrel is drawn
// before the body, which hides its rear end.
void carGun(Canvas& c) {
  // Mount (pivot) at the bottom left, barrel pointing right.
  shape(c, poly({{14, 56}, {22, 36}, {46, 36}, {54, 56}}), style(pal::kSteelDark, 3));
  shape(c, roundRect(70, 22, 54, 8, 3), style(pal::kSteelDark, 2.5f));  // barrel
  shape(c, roundRect(118, 19, 12, 14, 3), style(pal::kSteel, 2.5f));    // muzzle brake
  Mask body = shape(c, roundRect(10, 14, 68, 26, 6), style(pal::kOlive, 3));
  fillClipped(c, rectPath(10, 30, 68, 3), body, solid(rgb(pal::kInk)), 0.4f);
  shape(c, roundRect(26, 38, 18, 12, 3), style(pal::kSteel, 2.5f));     // ammo box
  shape(c, roundRect(18, 4, 30, 12, 4), style(pal::kOliveDark, 2.5f));  // sight
  for (float x : {18.0f, 70.0f}) rivet(c, {x, 22}, 2.2f);
}

// The car gun's round: a brass slug with a hot tip, pointing right (+x).
void bulletPlayer(Canvas& c) {
  shape(c, roundRect(3, 3, 26, 10, 3), style(pal::kGoldDark, 2));
  Path tip;
  tip.moveTo({26, 3});
  tip.lineTo({33, 4.5f});
  tip.lineTo({37, 8});
  tip.lineTo({33, 11.5f});
  tip.lineTo({26, 13});
  tip.close();
  // The tip starts at x = 26, inside the slug's 29 px end, so no gap shows between them.
  shape(c, tip, style(pal::kOrange, 2));
  c.fill(circle({34, 8}, 5), radial({34, 8}, 6, {{0, rgb(0xffffff, 0.9f)}, {1, rgb(pal::kGold, 0.0f)}}));
}

// The car gun's muzzle flash: a hot star that opens to the right from its left middle.
void muzzleFlash(Canvas& c) {
  const Vec2 o{22, 24};
  c.fill(
      circle(o, 22),
      radial(o, 22, {{0, rgb(0xffffff, 0.9f)}, {0.5f, rgb(pal::kGold, 0.6f)}, {1, rgb(pal::kOrange, 0.0f)}}));
  std::vector<Vec2> pts;
  const int rays = 7;
  for (int i = 0; i < rays * 2; ++i) {
    // Fourteen steps fan out from -81 to +81 degrees round the +x axis. Even steps are ray tips,
    // and odd ones are notches 10 px from o.
    float a = -0.9f * kPi / 2 + 0.9f * kPi * i / (rays * 2 - 1);
    float r = i % 2 == 0 ? (i == rays - 1 || i == rays ? 40.0f : 28.0f) : 10.0f;
    pts.push_back({o.x + std::cos(a) * r, o.y + std::sin(a) * r});
  }
  // One point behind o closes the fan on its left side.
  pts.push_back({o.x - 6, o.y});
  Path flash;
  flash.polygon(pts);
  Style s = style(pal::kGold, 2);
  s.outline = rgb(pal::kOrange);
  shape(c, flash, s);
  c.fill(circle(o, 7), solid(rgb(0xffffff, 0.85f)));
}

void saw(Canvas& c) {
  Vec2 o{60, 60};
  int teeth = 24;
  std::vector<Vec2> pts;
  for (int i = 0; i < teeth; ++i) {
    // One tooth takes 15 degrees: from its root at 46 px the edge climbs for 10.5 degrees to the
    // tip at 57 px, then drops back within 4.5. The uneven split makes the teeth lean clockwise.
    float a = 2 * kPi * i / teeth, s = 2 * kPi / teeth;
    pts.push_back({o.x + std::cos(a) * 46, o.y + std::sin(a) * 46});
    pts.push_back({o.x + std::cos(a + s * 0.7f) * 57, o.y + std::sin(a + s * 0.7f) * 57});
  }
  Path blade;
  blade.polygon(pts);
  Style s = style(pal::kSteelLight, 2.5f);
  s.gradient = 0.35f;
  Mask m = shape(c, blade, s);
  // The sheen is held to the blade and to a 54 px circle, which keeps the tooth tips free of it.
  c.fill(maskIntersect(c.mask(circle(o, 54)), m),
         radial({o.x - 18, o.y - 18}, 80, {{0, rgb(0xffffff, 0.5f)}, {0.5f, rgb(0xffffff, 0.0f)}}));
  c.stroke(circle(o, 38), 2, solid(rgb(pal::kInk)), 0.4f);
  for (int i = 0; i < 3; ++i) {
    Path arc;
    // Three arcs of 1.2 rad, about 69 degrees, start 120 degrees apart; the gaps between them make
    // the blade's turning visible.
    arc.arcTo(o, 28, 28, i * 2 * kPi / 3, i * 2 * kPi / 3 + 1.2f);
    c.stroke(arc, 3, solid(rgb(pal::kInk)), 0.35f);
  }
  shape(c, circle(o, 14), style(pal::kRed, 2.5f));
  shape(c, circle(o, 6), style(pal::kSteelDark, 2));
}

}  // namespace

// The digit in a name is the number handed to the drawing function, so it must stay within that
// function's colour tables: 0 to 5 for the staged parts, 0 to 2 for the armor plates. Each lambda
// copies i rather than referring to the loop variable.
void addPartSprites(std::vector<SpriteDef>& out) {
  for (int i = 0; i < 6; ++i) {
    std::string n = std::to_string(i);
    out.push_back(sprite("wheel_" + n, 120, 120, 128, Group::World, [i](Canvas& c) { wheel(c, i); }));
    out.push_back(sprite("engine_" + n, 128, 96, 128, Group::World, [i](Canvas& c) { engine(c, i); }));
    out.push_back(
        sprite("transmission_" + n, 128, 96, 128, Group::World, [i](Canvas& c) { transmission(c, i); }));
    out.push_back(sprite("fuel_tank_" + n, 128, 96, 128, Group::World, [i](Canvas& c) { fuelTank(c, i); }));
    out.push_back(
        sprite("suspension_" + n, 64, 128, 128, Group::World, [i](Canvas& c) { suspension(c, i); }));
  }
  for (int i = 0; i < 3; ++i)
    out.push_back(sprite("armor_plate_" + std::to_string(i), 160, 62, 128, Group::World,
                         [i](Canvas& c) { armorPlate(c, i); }));
  out.push_back(sprite("car_gun", 136, 62, 128, Group::World, carGun, {0.25f, 0.1f}));
  out.push_back(sprite("saw", 120, 120, 128, Group::World, saw));
  out.push_back(sprite("bullet_player", 40, 16, 128, Group::World, bulletPlayer));
  // The pivot is near the left edge at half height, so the flash extends to the right of the point
  // where it is placed.
  out.push_back(sprite("muzzle_flash", 64, 48, 128, Group::World, muzzleFlash, {0.1f, 0.5f}));
}

}  // namespace artgen
