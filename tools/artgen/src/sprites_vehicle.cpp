// Car bodies: side views facing right (+x), wheels drawn separately, drawn as art/car_body_*.svg.
// Each body has wheel arches whose centres sit at the wheel positions listed in README.md. The enemy
// vehicle's armoured raider body is drawn in code below, in the same outlined look.
#include "tools/artgen/src/draw_util.h"

namespace artgen {

namespace {

// 448 x 200, facing right; wheel centres (92, 160) and (356, 160) for the 120 px wheels.
void enemyVehicleBody(Canvas& c) {
  // The hull: a low wedge with arches over both wheels.
  Path hull;
  hull.moveTo({10, 150});
  hull.lineTo({14, 96});
  hull.lineTo({60, 80});
  hull.lineTo({150, 78});
  hull.lineTo({178, 40});
  hull.lineTo({282, 36});
  hull.lineTo({318, 78});
  hull.lineTo({420, 92});
  hull.lineTo({440, 118});
  hull.lineTo({438, 150});
  hull.lineTo({420, 150});
  hull.arcTo({356, 160}, 66, 66, -0.15f, -kPi + 0.15f);
  hull.lineTo({156, 150});
  hull.arcTo({92, 160}, 66, 66, -0.15f, -kPi + 0.15f);
  hull.close();
  Mask body = shape(c, hull, style(pal::kOliveDark, 3.5f));
  Rng rng(731);
  spots(c, body, rng, {10, 36, 440, 150}, 26, 4, 12, rgb(pal::kRustDark), 0.55f);
  // Stripe of red warning paint and the armour seams.
  fillClipped(c, poly({{10, 112}, {440, 118}, {440, 128}, {10, 122}}), body, solid(rgb(pal::kRed)), 0.85f);
  seam(c, line({{150, 80}, {156, 148}}), 2.5f, 0.6f);
  seam(c, line({{318, 80}, {312, 100}}), 2.5f, 0.6f);
  // The slit window of the cab.
  shape(c, poly({{190, 50}, {276, 48}, {296, 74}, {186, 76}}), style(pal::kSteelDark, 2.5f));
  fillClipped(c, rectPath(196, 56, 84, 6), body, solid(rgb(pal::kSky)), 0.6f);
  // Ram with spikes on the nose, exhaust stacks on the back.
  shape(c, poly({{420, 96}, {446, 100}, {446, 146}, {424, 146}}), style(pal::kSteel, 3));
  for (int i = 0; i < 3; ++i) {
    float y = 104 + i * 14.0f;
    shape(c, poly({{444, y}, {447, y + 5}, {444, y + 10}}), style(pal::kSteelLight, 1.5f));
  }
  for (float x : {40.0f, 58.0f}) {
    shape(c, roundRect(x, 46, 12, 40, 3), style(pal::kSteel, 2.5f));
    shape(c, roundRect(x - 2, 42, 16, 8, 2), style(pal::kSteelDark, 2));
  }
  // The roof rack a trooper rides on.
  shape(c, roundRect(176, 28, 112, 10, 3), style(pal::kSteelDark, 2.5f));
  for (float x : {20.0f, 70.0f, 130.0f, 200.0f, 260.0f, 340.0f, 400.0f}) rivet(c, {x, 98}, 3);
}

}  // namespace

void addVehicleSprites(std::vector<SpriteDef>& out) {
  out.push_back(svgSprite("car_body_1", 464, 200, 128, Group::World));  // pickup
  out.push_back(svgSprite("car_body_2", 410, 190, 128, Group::World));  // buggy
  out.push_back(svgSprite("car_body_3", 512, 226, 128, Group::World));  // truck
  out.push_back(sprite("enemy_vehicle_body", 448, 200, 128, Group::World, enemyVehicleBody));
}

}  // namespace artgen
