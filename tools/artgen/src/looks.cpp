/*
 * Holds the fixed table of map looks and the helpers that turn a look number into its settings and
 * sprite ids. Look numbers count from 1 throughout, while the table counts from 0, and look() is
 * where the two meet. The strings built here are the names sprites are found by, so a change to
 * them changes the ids.
 */
#include "tools/artgen/src/looks.h"

#include <stdexcept>

#include "tools/artgen/palette.h"

namespace artgen {
namespace {

using P = Prop;

// Each row: name; dirt (mid, light, dark) and pebbles; cover (kind, light, mid, dark, band under it,
// height); sky (top, middle, haze, clouds, cloud colour, sun x, y and radius (0: none), sun colour,
// stars); far strip (shape, back, front, snow caps); middle strip (shape, colour); fence (sheets,
// other sheets, posts, snow); props.
// clang-format off
const Look kLooks[kLookCount] = {
    {"green scrapyard",
     pal::kBrown, pal::kBrownLight, pal::kBrownDark, {pal::kRustLight, pal::kSteel, 0x8a8378},
     Cover::Blades, pal::kOliveLight, pal::kGrass, pal::kOlive, pal::kOliveDark, 10,
     pal::kSkyTop, pal::kSky, pal::kSkyHaze, 5, 0xffffff, 0, 0, 0, 0, false,
     FarShape::Hills, 0x8fa98a, 0x7d9a5a, false,
     MidShape::ScrapPiles, 0x8c6d57,
     pal::kSteel, pal::kRust, pal::kBrown, false,
     {P::Tree, P::Tyres, P::Sign}},
    {"dry autumn",
     0x8a5a34, 0xb07c4a, 0x52321e, {0xc9773a, 0x8a8378, pal::kSteel},
     Cover::Blades, 0xe8bc58, 0xc98a30, 0x8a5a22, 0x5e3a18, 8,
     0x5c8fc0, 0xa8c4d8, 0xf0d8b0, 4, 0xfff4e6, 0.8f, 0.3f, 34, 0xffe0a0, false,
     FarShape::Hills, 0xc29a6a, 0xa9743e, false,
     MidShape::ScrapPiles, 0x8a5c3e,
     0x9a6a3a, pal::kRust, pal::kBrownDark, false,
     {P::Tree, P::DeadTree, P::Wreck}},
    {"rocky mountains",
     0x6b645c, 0x8d867c, 0x3e3a36, {pal::kSteelLight, 0x8a8378, 0x5a544e},
     Cover::Crust, 0xaaa49c, 0x857f77, 0x5e5852, 0x3a3530, 7,
     0x2f6fb8, 0x8cbbe0, 0xe4eef4, 6, 0xffffff, 0.15f, 0.2f, 26, 0xfff6d0, false,
     FarShape::Mountains, 0x8f9cb0, 0x6d7a8e, true,
     MidShape::Mesas, 0x7a7068,
     pal::kSteel, pal::kSteelDark, pal::kSteelDark, false,
     {P::Pine, P::Rock, P::Sign}},
    {"desert sunset",
     0xc08a52, 0xdcaa6a, 0x8a5a30, {pal::kSand, 0xa0522d, 0x8a8378},
     Cover::Crust, 0xf2d48e, 0xe0b66a, 0xb88a48, 0x8a5a30, 5,
     0x6a3a7a, 0xe8743a, 0xf8c870, 3, 0xf8b080, 0.7f, 0.62f, 60, 0xfff0b0, false,
     FarShape::Dunes, 0xc97a4a, 0xa85a3a, false,
     MidShape::Mesas, 0x8a4a32,
     pal::kWood, pal::kBrownLight, pal::kBrown, false,
     {P::Cactus, P::Wreck, P::Rock}},
    {"toxic wasteland at night",
     0x4a4036, 0x5e5446, 0x2a241e, {0x6a8a3a, 0x4a4f56, pal::kRustDark},
     Cover::Blades, 0xb8e04a, 0x7aa82a, 0x46621a, 0x2a3a12, 7,
     0x0e1230, 0x2a2a52, 0x5a7a4a, 3, 0x3a4060, 0.75f, 0.22f, 30, 0xe8f0d0, true,
     FarShape::Hills, 0x2e3a4a, 0x26302c, false,
     MidShape::Factories, 0x1e2230,
     pal::kSteelDark, pal::kRustDark, 0x2a2420, false,
     {P::DeadTree, P::Pylon, P::Wreck}},
    {"snowy industry",
     0x5a5048, 0x7a7068, 0x38302a, {pal::kSteelLight, pal::kSteel, pal::kChrome},
     Cover::Crust, 0xffffff, 0xe8f0f6, 0xb8c8d8, 0x8aa0b4, 8,
     0x7c98b8, 0xb8c8d8, 0xeef2f6, 7, 0xf4f6f8, 0.2f, 0.35f, 26, 0xfafaf0, false,
     FarShape::Mountains, 0xc8d4e0, 0xa4b4c6, true,
     MidShape::Factories, 0x6a7480,
     pal::kSteel, pal::kRust, pal::kSteelDark, true,
     {P::Pine, P::Pylon, P::Wreck}},
};
// clang-format on

}  // namespace

// The reference points into the constant table, so it stays valid for the whole run and needs no
// copy.
const Look& look(int n) {
  // The range test comes before the subtraction: 0 and 7 throw, while 1 and 6 reach the first and
  // last rows.
  if (n < 1 || n > kLookCount) throw std::out_of_range("no map look " + std::to_string(n));
  return kLooks[n - 1];
}

// The switch has no default, so a compiler with enum warnings on can point out a Prop added
// without a name here. These names become part of sprite ids.
const char* propName(Prop p) {
  switch (p) {
    case Prop::Tree:
      return "tree";
    case Prop::DeadTree:
      return "dead_tree";
    case Prop::Pine:
      return "pine";
    case Prop::Cactus:
      return "cactus";
    case Prop::Rock:
      return "rock";
    case Prop::Wreck:
      return "wreck";
    case Prop::Pylon:
      return "pylon";
    case Prop::Sign:
      return "sign";
    case Prop::Tyres:
      return "tyres";
  }
  // Reached only by a value outside the enum's listed names.
  return "prop";
}

// Appends the look number first and the strip number second: look 4, "parallax", strip 2 gives
// "parallax_4_2".
std::string lookSpriteId(int n, const std::string& base, int k) {
  std::string id = base;
  // Look 1 gets no number, so its strip 0 is "parallax_0" and its sky plain "sky".
  if (n != 1) id += "_" + std::to_string(n);
  // Strip 0 is a real strip, so the test is k >= 0; the default of -1 means the sprite has no
  // strips.
  if (k >= 0) id += "_" + std::to_string(k);
  return id;
}

}  // namespace artgen
