// Zombie, trooper, driver and flying-zombie body parts for ragdolls, drawn upright and facing right as
// art/zombie_*.svg, art/trooper_*.svg, art/driver_*.svg (the driver in a racing suit and helmet, no
// legs: they stay in the car) and art/flymeat_*.svg; every part's pivot is its centre. Sizes are human:
// about 1.85 m from head to heel at 128 px per metre. The trooper's gun is drawn here; its bullet and
// muzzle splashes are files too.
#include "tools/artgen/src/draw_util.h"

namespace artgen {
namespace {

void trooperGun(Canvas& c) {
  // 104 x 36, grip at the pivot, muzzle pointing right.
  shape(c, poly({{4, 12}, {26, 12}, {26, 24}, {8, 28}, {4, 24}}), style(pal::kBrown, 2.5f));  // stock
  shape(c, roundRect(66, 12, 34, 5, 2), style(pal::kSteelDark, 2));                           // barrel
  shape(c, poly({{44, 20}, {54, 20}, {58, 34}, {48, 34}}), style(pal::kSteelDark, 2.5f));     // magazine
  shape(c, poly({{30, 20}, {38, 20}, {36, 32}, {28, 32}}), style(pal::kBrownDark, 2.5f));     // grip
  Mask body = shape(c, roundRect(22, 9, 48, 13, 3), style(pal::kSteel, 2.5f));
  fillClipped(c, rectPath(22, 16, 48, 2), body, solid(rgb(pal::kInk)), 0.5f);
  shape(c, roundRect(36, 3, 16, 6, 2), style(pal::kSteelDark, 2));  // sight
  shape(c, roundRect(96, 10, 6, 9, 2), style(pal::kSteelDark, 2));  // muzzle
}

void addParts(std::vector<SpriteDef>& out, const std::string& who, bool seated = false) {
  struct Part {
    const char* name;
    int w, h;
  };
  const Part parts[] = {{"head", 44, 48},      {"torso", 52, 80},     {"hip", 48, 30},
                        {"upper_arm", 22, 46}, {"lower_arm", 22, 52}, {"upper_leg", 26, 56},
                        {"lower_leg", 32, 64}};
  for (const Part& p : parts) {
    // A seated figure's legs stay inside the car and are not drawn.
    if (seated && std::string(p.name).find("leg") != std::string::npos) continue;
    out.push_back(svgSprite(who + "_" + p.name, p.w, p.h, 128, Group::World));
  }
}

}  // namespace

void addFigureSprites(std::vector<SpriteDef>& out) {
  addParts(out, "zombie");
  addParts(out, "trooper");
  addParts(out, "driver", true);
  out.push_back(sprite("trooper_gun", 104, 36, 128, Group::World, trooperGun, {0.32f, 0.2f}));
  // The flying zombie, its parts sized like the plain zombie's; the troopers' bullet and muzzle splashes.
  addParts(out, "flymeat");
  out.push_back(svgSprite("trooper_bullet", 40, 10, 128, Group::World));
  for (int i = 0; i < 3; ++i)
    out.push_back(svgSprite("trooper_splash_" + std::to_string(i), 72, 48, 128, Group::World, {0.0f, 0.5f}));
}

}  // namespace artgen
