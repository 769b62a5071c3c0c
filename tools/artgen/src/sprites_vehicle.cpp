// Car bodies: side views facing right (+x), wheels drawn separately. Each body has wheel arches
// whose centres sit at the wheel positions listed in README.md.
#include <algorithm>

#include "tools/artgen/src/draw_util.h"

namespace artgen {
namespace {

void glass(Canvas& c, const Path& p) {
  Style s = style(0x9fd0e8, 2.5f);
  s.gradient = 0.3f;
  Mask m = shape(c, p, s);
  Rect b = p.bounds();
  // Two diagonal glints.
  fillClipped(c,
              poly({{b.x0 + b.width() * 0.25f, b.y0},
                    {b.x0 + b.width() * 0.45f, b.y0},
                    {b.x0 + b.width() * 0.2f, b.y1},
                    {b.x0, b.y1}}),
              m, solid(rgb(0xffffff)), 0.35f);
  fillClipped(c,
              poly({{b.x0 + b.width() * 0.55f, b.y0},
                    {b.x0 + b.width() * 0.62f, b.y0},
                    {b.x0 + b.width() * 0.37f, b.y1},
                    {b.x0 + b.width() * 0.30f, b.y1}}),
              m, solid(rgb(0xffffff)), 0.25f);
}

void lamp(Canvas& c, Vec2 p, float rx, float ry, uint32_t hex) {
  Style s = style(hex, 2);
  s.gradient = 0.35f;
  shape(c, ellipse(p, rx, ry), s);
  c.fill(ellipse({p.x - rx * 0.3f, p.y - ry * 0.3f}, rx * 0.35f, ry * 0.35f), solid(rgb(0xffffff)),
         FillRule::NonZero, 0.7f);
}

// The lower edge of a body from xFront back to xRear at height y, with an arch of radius r cut
// around each wheel (front first). A wheel centre may sit below y; the arch then spans less than a
// half circle.
void archedBottom(Path& p, float xFront, float xRear, float y, std::initializer_list<Vec2> wheels, float r) {
  p.lineTo({xFront, y});
  for (Vec2 w : wheels) {
    float a = std::asin(std::clamp((w.y - y) / r, -1.0f, 1.0f));
    p.lineTo({w.x + r * std::cos(a), y});
    p.arcTo(w, r, r, -a, -kPi + a);
  }
  p.lineTo({xRear, y});
}

void bottomWithArches(Path& p, float xFront, float xRear, float y, Vec2 wFront, Vec2 wRear, float r) {
  archedBottom(p, xFront, xRear, y, {wFront, wRear}, r);
}

void archShadow(Canvas& c, const Mask& body, Vec2 w, float r) {
  Path ring = circle(w, r + 9);
  fillClipped(c, ring, body, solid(rgb(0x000000)), 0.22f);
}

void pickup(Canvas& c) {
  const Vec2 wr{96, 160}, wf{372, 160};
  Path body;
  body.moveTo({8, 150}).lineTo({8, 90}).lineTo({202, 90}).lineTo({214, 30}).quadTo({218, 22}, {232, 22});
  body.lineTo({296, 22}).quadTo({306, 22}, {312, 30}).lineTo({346, 80}).lineTo({432, 88});
  body.quadTo({454, 92}, {456, 112}).lineTo({458, 150});
  bottomWithArches(body, 458, 8, 160, wf, wr, 66);
  body.close();
  Style s = style(pal::kRustLight, 3.5f);
  s.shadowSize = 8;
  Mask m = shape(c, body, s);
  Rng rng(11);
  spots(c, m, rng, {10, 90, 455, 160}, 14, 4, 12, rgb(pal::kRust), 0.55f);
  spots(c, m, rng, {10, 95, 455, 160}, 8, 2, 5, rgb(pal::kRustDark), 0.6f);
  archShadow(c, m, wr, 66);
  archShadow(c, m, wf, 66);
  // Bed rim, bed side panel and door.
  fillClipped(c, rectPath(8, 90, 196, 8), m, solid(rgb(pal::kRustDark)), 0.5f);
  seam(c, line({{204, 96}, {204, 152}}));
  seam(c, line({{214, 34}, {210, 152}}));
  seam(c, line({{338, 82}, {334, 126}, {312, 152}}));
  c.fill(roundRect(228, 92, 22, 6, 3), solid(rgb(pal::kInk)), FillRule::NonZero, 0.8f);
  c.fill(roundRect(228, 92, 22, 4, 2), solid(rgb(pal::kSteelLight)));
  // Side stripe.
  fillClipped(c, rectPath(0, 112, 470, 6), m, solid(rgb(pal::kBrownDark)), 0.45f);
  glass(c, poly({{224, 34}, {296, 32}, {330, 78}, {224, 80}}));
  // Bumpers and lamps.
  shape(c, roundRect(438, 130, 24, 16, 5), style(pal::kSteelLight, 2.5f));
  shape(c, roundRect(2, 126, 18, 18, 4), style(pal::kSteel, 2.5f));
  lamp(c, {446, 104}, 7, 6, 0xffe9a0);
  shape(c, roundRect(9, 96, 8, 16, 2), style(pal::kRed, 2));
  rivet(c, {24, 104}, 2.5f);
  rivet(c, {190, 104}, 2.5f);
  rivet(c, {24, 140}, 2.5f);
  rivet(c, {190, 140}, 2.5f);
}

void buggy(Canvas& c) {
  const Vec2 wr{86, 150}, wf{326, 150};
  // Roll cage behind the tub.
  Path cage = line({{138, 92}, {168, 20}, {262, 16}, {306, 92}});
  Path brace = line({{168, 20}, {222, 92}});
  for (const Path* p : {&cage, &brace}) {
    c.stroke(*p, 15, solid(rgb(pal::kInk)));
    c.stroke(*p, 9, linear({0, 10}, {0, 100}, {{0, rgb(pal::kChrome)}, {1, rgb(pal::kSteel)}}));
    c.stroke(p->translated(-1, -2), 3, solid(rgb(0xffffff)), 0.5f);
  }
  // Seat.
  shape(c, roundRect(176, 52, 26, 50, 10), style(pal::kBrownDark, 3));
  Path tub;
  tub.moveTo({10, 128}).lineTo({16, 86}).lineTo({124, 82}).lineTo({152, 74}).lineTo({286, 74});
  tub.lineTo({310, 86}).lineTo({392, 92}).quadTo({404, 96}, {404, 112}).lineTo({400, 136});
  bottomWithArches(tub, 400, 10, 138, wf, wr, 62);
  tub.close();
  Style s = style(pal::kOlive, 3.5f);
  s.shadowSize = 7;
  Mask m = shape(c, tub, s);
  Rng rng(12);
  spots(c, m, rng, {12, 86, 400, 150}, 12, 3, 10, rgb(pal::kOliveDark), 0.5f);
  spots(c, m, rng, {12, 86, 400, 150}, 7, 2, 6, rgb(pal::kRust), 0.55f);
  archShadow(c, m, wr, 62);
  archShadow(c, m, wf, 62);
  // Number disc and hazard stripes on the nose.
  shape(c, circle({206, 116}, 15), style(pal::kWhite, 2.5f));
  c.stroke(line({{200, 108}, {206, 104}, {206, 128}}), 4, solid(rgb(pal::kInk)));
  for (int i = 0; i < 4; ++i)
    fillClipped(
        c,
        poly({{322.0f + i * 20, 96}, {334.0f + i * 20, 96}, {318.0f + i * 20, 116}, {306.0f + i * 20, 116}}),
        m, solid(rgb(pal::kGold)), 0.85f);
  seam(c, line({{150, 86}, {150, 142}}));
  seam(c, line({{290, 86}, {290, 112}}));
  // Exhaust and lamp.
  c.stroke(line({{60, 96}, {50, 70}, {40, 64}}), 10, solid(rgb(pal::kInk)));
  c.stroke(line({{60, 96}, {50, 70}, {40, 64}}), 5, solid(rgb(pal::kSteelLight)));
  lamp(c, {394, 110}, 6, 6, 0xffe9a0);
  shape(c, roundRect(2, 118, 16, 16, 4), style(pal::kSteel, 2.5f));
  for (float x : {30.0f, 110.0f, 240.0f, 370.0f}) rivet(c, {x, 104}, 2.5f);
}

void truck(Canvas& c) {
  const Vec2 wr{104, 186}, wf{420, 186};
  // Cargo box behind the cab.
  Path box;
  box.moveTo({8, 54}).quadTo({8, 46}, {16, 46}).lineTo({310, 46}).lineTo({312, 176});
  archedBottom(box, 312, 8, 176, {wr}, 68);
  box.close();
  Style bs = style(pal::kSteel, 3.5f);
  bs.shadowSize = 8;
  Mask bm = shape(c, box, bs);
  for (int i = 1; i < 8; ++i)
    c.fill(maskIntersect(c.mask(strokePath(line({{8.0f + i * 38, 50}, {8.0f + i * 38, 172}}), 2)), bm),
           solid(rgb(pal::kInk)), 0.4f);
  for (int i = 0; i < 8; ++i)
    fillClipped(c, rectPath(10.0f + i * 38, 52, 6, 120), bm, solid(rgb(0xffffff)), 0.12f);
  Rng rng(13);
  spots(c, bm, rng, {10, 50, 310, 176}, 16, 4, 12, rgb(pal::kRust), 0.45f);
  // Orange hazard band.
  fillClipped(c, rectPath(8, 150, 304, 14), bm, solid(rgb(pal::kOrange)), 0.9f);
  for (int i = 0; i < 16; ++i)
    fillClipped(
        c, poly({{8.0f + i * 20, 164}, {18.0f + i * 20, 164}, {28.0f + i * 20, 150}, {18.0f + i * 20, 150}}),
        bm, solid(rgb(pal::kInk)), 0.8f);
  // Cab and chassis.
  Path cab;
  cab.moveTo({300, 176}).lineTo({300, 60}).lineTo({322, 26}).quadTo({326, 20}, {336, 20}).lineTo({410, 20});
  cab.quadTo({420, 20}, {424, 30}).lineTo({436, 88}).lineTo({490, 96}).quadTo({506, 100}, {506, 118});
  cab.lineTo({508, 176});
  cab.lineTo({508, 186}).lineTo({wf.x + 68, 186}).arcTo(wf, 68, 68, 0, -kPi).lineTo({300, 186});
  cab.close();
  Style cs = style(0x3f6fa0, 3.5f);
  cs.shadowSize = 8;
  Mask cm = shape(c, cab, cs);
  spots(c, cm, rng, {300, 20, 508, 186}, 10, 3, 9, rgb(pal::kRust), 0.5f);
  archShadow(c, cm, wf, 68);
  // Chassis rails either side of the rear arch.
  shape(c, rectPath(6, 172, wr.x - 68 - 8, 14), style(pal::kSteelDark, 3.5f));
  shape(c, rectPath(wr.x + 70, 172, 304 - (wr.x + 70), 14), style(pal::kSteelDark, 3.5f));
  archShadow(c, bm, wr, 68);
  seam(c, line({{350, 60}, {348, 150}, {330, 176}}));
  glass(c, poly({{334, 32}, {406, 32}, {418, 84}, {326, 84}}));
  shape(c, roundRect(342, 100, 24, 6, 3), style(pal::kSteelLight, 2));
  // Grille, bumper, lamps, exhaust stack.
  shape(c, roundRect(488, 104, 16, 40, 3), style(pal::kSteelDark, 2));
  for (int i = 0; i < 4; ++i) c.fill(rectPath(490, 108.0f + i * 9, 12, 3), solid(rgb(pal::kSteelLight)));
  shape(c, roundRect(470, 150, 40, 18, 5), style(pal::kSteelLight, 3));
  lamp(c, {480, 110}, 6, 7, 0xffe9a0);
  shape(c, roundRect(10, 136, 10, 18, 2), style(pal::kRed, 2));
  c.stroke(line({{296, 150}, {296, 8}}), 14, solid(rgb(pal::kInk)));
  c.stroke(line({{296, 150}, {296, 8}}), 8,
           linear({290, 0}, {302, 0}, {{0, rgb(pal::kChrome)}, {1, rgb(pal::kSteel)}}));
  for (float x : {20.0f, 120.0f, 220.0f}) {
    rivet(c, {x, 58}, 3);
    rivet(c, {x, 140}, 3);
  }
}

}  // namespace

void addVehicleSprites(std::vector<SpriteDef>& out) {
  out.push_back(sprite("car_body_1", 464, 200, 128, Group::World, pickup));
  out.push_back(sprite("car_body_2", 410, 190, 128, Group::World, buggy));
  out.push_back(sprite("car_body_3", 512, 226, 128, Group::World, truck));
}

}  // namespace artgen
