// Zombie and trooper body parts for ragdolls, drawn upright and facing right; every part's pivot is
// its centre. Sizes are human: about 1.85 m from head to heel at 128 px per metre.
#include "tools/artgen/src/draw_util.h"

namespace artgen {
namespace {

struct Look {
  uint32_t skin, skinDark, shirt, pants, boots;
  bool zombie;
};

const Look kZombie{pal::kZombieSkin, pal::kZombieSkinDark, pal::kCloth, 0x3b4a66, pal::kBrownDark, true};
const Look kTrooper{pal::kSkin, 0xb07a58, pal::kOlive, pal::kOliveDark, pal::kBlack, false};

void bloodSpots(Canvas& c, const Mask& m, uint32_t seed, Rect area, int n) {
  Rng rng(seed);
  spots(c, m, rng, area, n, 2, 5, rgb(pal::kBlood), 0.75f);
}

void camo(Canvas& c, const Mask& m, uint32_t seed, Rect area) {
  Rng rng(seed);
  spots(c, m, rng, area, 7, 3, 7, rgb(pal::kOliveDark), 0.55f);
  spots(c, m, rng, area, 5, 2, 5, rgb(pal::kBrown), 0.45f);
}

void head(Canvas& c, const Look& k) {
  // 44 x 48, facing right.
  if (k.zombie) {
    Path skull;
    skull.moveTo({10, 16}).quadTo({12, 4}, {24, 4}).quadTo({38, 4}, {39, 18}).lineTo({40, 30});
    skull.quadTo({40, 40}, {32, 44}).lineTo({20, 44}).quadTo({12, 42}, {10, 34}).close();
    Mask m = shape(c, skull, style(k.skin, 2.5f));
    // Sunken eye sockets with a glowing eye, a loose jaw with teeth, a stitched scar.
    fillClipped(c, ellipse({31, 20}, 6, 5), m, solid(rgb(k.skinDark)));
    c.fill(ellipse({31, 20}, 4, 3.6f), solid(rgb(pal::kWhite)));
    c.fill(circle({32.5f, 20.5f}, 1.8f), solid(rgb(pal::kRed)));
    fillClipped(c, ellipse({19, 21}, 4, 4), m, solid(rgb(k.skinDark)));
    c.fill(circle({20, 21}, 2.5f), solid(rgb(pal::kWhite)));
    Path mouth = poly({{26, 32}, {39, 31}, {37, 39}, {28, 38}});
    c.fill(strokePath(mouth, 2), solid(rgb(pal::kInk)));
    c.fill(mouth, solid(rgb(pal::kBloodDark)));
    for (float x : {29.0f, 33.0f, 36.5f})
      c.fill(poly({{x, 31.5f}, {x + 3, 31.5f}, {x + 1.5f, 35}}), solid(rgb(pal::kWhite)));
    c.stroke(line({{14, 9}, {22, 14}}), 1.5f, solid(rgb(pal::kInk)), 0.8f);
    for (float t : {0.25f, 0.55f, 0.85f}) {
      Vec2 p = lerp({14, 9}, {22, 14}, t);
      c.stroke(line({{p.x + 1.5f, p.y - 2.5f}, {p.x - 1.5f, p.y + 2.5f}}), 1.2f, solid(rgb(pal::kInk)), 0.8f);
    }
    // Ear and a few hairs.
    shape(c, ellipse({13, 26}, 4, 6), style(k.skinDark, 1.5f));
    for (float x : {18.0f, 24.0f, 30.0f}) c.stroke(line({{x, 5}, {x - 4, 1}}), 1.5f, solid(rgb(pal::kInk)));
    bloodSpots(c, m, 501, {10, 30, 40, 44}, 3);
  } else {
    Path face;
    face.moveTo({10, 20}).quadTo({10, 6}, {24, 6}).quadTo({38, 6}, {38, 22}).lineTo({40, 28});
    face.lineTo({37, 30}).quadTo({38, 42}, {26, 44}).quadTo({12, 44}, {10, 32}).close();
    shape(c, face, style(k.skin, 2.5f));
    c.fill(circle({31, 25}, 1.8f), solid(rgb(pal::kInk)));
    c.stroke(line({{27, 36}, {34, 35}}), 1.5f, solid(rgb(pal::kInk)), 0.8f);
    shape(c, ellipse({14, 27}, 3.5f, 5), style(0xc99470, 1.5f));
    // Helmet with a rim and goggles.
    Path helmet;
    helmet.moveTo({4, 22})
        .quadTo({4, 2}, {24, 2})
        .quadTo({42, 2}, {42, 20})
        .lineTo({44, 22})
        .lineTo({4, 24})
        .close();
    Mask hm = shape(c, helmet, style(k.shirt, 2.5f));
    camo(c, hm, 502, {4, 2, 44, 24});
    shape(c, roundRect(22, 14, 18, 8, 3), style(pal::kSteelDark, 2));
    c.fill(roundRect(25, 15.5f, 12, 5, 2), solid(rgb(0x8fd0e8)));
    c.stroke(line({{28, 28}, {18, 40}}), 2, solid(rgb(pal::kBrownDark)), 0.9f);  // chin strap
  }
}

void torso(Canvas& c, const Look& k) {
  // 52 x 80.
  Path t;
  t.moveTo({10, 14}).quadTo({12, 4}, {26, 4}).quadTo({40, 4}, {42, 14}).lineTo({44, 60});
  t.quadTo({44, 76}, {26, 76}).quadTo({8, 76}, {8, 60}).close();
  Mask m = shape(c, t, style(k.shirt, 3));
  // Neck.
  c.fill(roundRect(18, 0.5f, 16, 8, 4), solid(rgb(k.skin)));
  if (k.zombie) {
    // Rips in the shirt showing skin and a bloody patch.
    Path rip = poly({{18, 30}, {30, 26}, {34, 36}, {26, 46}, {22, 40}, {16, 42}});
    fillClipped(c, rip, m, solid(rgb(k.skin)));
    c.fill(maskIntersect(c.mask(strokePath(rip, 2)), m), solid(rgb(pal::kInk)), 0.7f);
    c.stroke(line({{22, 32}, {28, 34}}), 1.5f, solid(rgb(k.skinDark)));
    bloodSpots(c, m, 503, {10, 40, 44, 76}, 6);
    fillClipped(c, poly({{8, 66}, {16, 60}, {22, 70}, {30, 62}, {38, 72}, {46, 64}, {46, 80}, {8, 80}}), m,
                solid(rgb(pal::kInk)), 0.25f);
  } else {
    camo(c, m, 504, {8, 4, 44, 76});
    // Vest, belt and pouches.
    Mask vest = maskIntersect(c.mask(roundRect(12, 18, 28, 44, 6)), m);
    c.fill(vest, solid(rgb(pal::kOliveDark)), 0.8f);
    shape(c, roundRect(14, 40, 10, 12, 2), style(pal::kOlive, 1.5f));
    shape(c, roundRect(28, 40, 10, 12, 2), style(pal::kOlive, 1.5f));
    c.fill(maskIntersect(c.mask(rectPath(0, 64, 52, 6)), m), solid(rgb(pal::kBrownDark)));
    c.fill(rectPath(23, 64, 7, 6), solid(rgb(pal::kGold)));
  }
}

void hip(Canvas& c, const Look& k) {
  // 48 x 30.
  Mask m = shape(c, roundRect(6, 4, 36, 22, 9), style(k.pants, 3));
  if (k.zombie) {
    c.fill(maskIntersect(c.mask(rectPath(0, 4, 48, 5)), m), solid(rgb(pal::kBrownDark)));
    bloodSpots(c, m, 505, {6, 4, 42, 26}, 2);
  } else {
    camo(c, m, 506, {6, 4, 42, 26});
    c.fill(maskIntersect(c.mask(rectPath(0, 4, 48, 5)), m), solid(rgb(pal::kBrownDark)));
  }
}

void limb(Canvas& c, const Look& k, float w, float h, uint32_t cloth, bool endHand, bool endFoot,
          uint32_t seed) {
  float cx = c.width() / 2.0f;
  float len = h - (endHand ? 12 : 0) - (endFoot ? 12 : 0) - 4;
  Mask m = shape(c, roundRect(cx - w / 2, 2, w, len, w / 2.2f), style(cloth, 2.5f));
  if (k.zombie) {
    if (cloth == k.skin) {
      bloodSpots(c, m, seed, {cx - w / 2, 2, cx + w / 2, 2 + len}, 3);
      c.stroke(line({{cx - 3, len * 0.4f}, {cx + 3, len * 0.55f}}), 1.5f, solid(rgb(k.skinDark)));
    } else {
      // Frayed cuff.
      fillClipped(c,
                  poly({{0, len - 6},
                        {cx - 4, len - 10},
                        {cx, len - 4},
                        {cx + 5, len - 9},
                        {40, len - 5},
                        {40, len + 4},
                        {0, len + 4}}),
                  m, solid(rgb(k.skin)));
      bloodSpots(c, m, seed, {cx - w / 2, 2, cx + w / 2, 2 + len}, 2);
    }
  } else if (cloth != k.skin) {
    camo(c, m, seed, {cx - w / 2, 2, cx + w / 2, 2 + len});
  }
  if (endHand) {
    uint32_t glove = k.zombie ? k.skin : pal::kBrownDark;
    shape(c, roundRect(cx - w / 2 + 1, len - 2, w - 2, 14, 5), style(glove, 2.5f));
    if (k.zombie)
      for (float x : {-4.0f, 0.0f, 4.0f})
        c.stroke(line({{cx + x, len + 8}, {cx + x, len + 13}}), 3, solid(rgb(k.skinDark)));
  }
  if (endFoot) {
    float y = len - 2;
    Path boot;
    boot.moveTo({cx - w / 2, y}).lineTo({cx + w / 2, y}).lineTo({cx + w / 2 + 2, y + 6});
    boot.quadTo({c.width() - 1.0f, y + 7}, {c.width() - 1.0f, y + 14}).lineTo({cx - w / 2, y + 14}).close();
    shape(c, boot, style(k.boots, 2.5f));
    c.fill(rectPath(cx - w / 2, y + 11, c.width() - 1.0f - (cx - w / 2), 3), solid(rgb(pal::kInk)),
           FillRule::NonZero, 0.6f);
  }
}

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

void addLook(std::vector<SpriteDef>& out, const std::string& who, const Look& k) {
  out.push_back(sprite(who + "_head", 44, 48, 128, Group::World, [k](Canvas& c) { head(c, k); }));
  out.push_back(sprite(who + "_torso", 52, 80, 128, Group::World, [k](Canvas& c) { torso(c, k); }));
  out.push_back(sprite(who + "_hip", 48, 30, 128, Group::World, [k](Canvas& c) { hip(c, k); }));
  uint32_t seed = k.zombie ? 600 : 700;
  out.push_back(sprite(who + "_upper_arm", 22, 46, 128, Group::World,
                       [k, seed](Canvas& c) { limb(c, k, 15, 46, k.shirt, false, false, seed + 1); }));
  out.push_back(sprite(who + "_lower_arm", 22, 52, 128, Group::World, [k, seed](Canvas& c) {
    limb(c, k, 13, 52, k.zombie ? k.skin : k.shirt, true, false, seed + 2);
  }));
  out.push_back(sprite(who + "_upper_leg", 26, 56, 128, Group::World,
                       [k, seed](Canvas& c) { limb(c, k, 19, 56, k.pants, false, false, seed + 3); }));
  out.push_back(sprite(who + "_lower_leg", 32, 64, 128, Group::World,
                       [k, seed](Canvas& c) { limb(c, k, 16, 64, k.pants, false, true, seed + 4); }));
}

}  // namespace

void addFigureSprites(std::vector<SpriteDef>& out) {
  addLook(out, "zombie", kZombie);
  addLook(out, "trooper", kTrooper);
  out.push_back(sprite("trooper_gun", 104, 36, 128, Group::World, trooperGun, {0.32f, 0.2f}));
}

}  // namespace artgen
