// The six map looks, one per level (Map_1 .. Map_6): colours and shape settings of the ground, its
// edge, the sky, the three scrolling strips and the props, and the map's picture on the map panel.
//
// Sprite ids, look N (1..6):
//   ground_N, ground_edge_N, sky_N, parallax_N_0 (far), parallax_N_1 (middle), parallax_N_2 (near)
//   prop_N_<kind> for each kind in the look's props (kind names below: prop_4_cactus, ...)
// Look 1 keeps the plain ids the first level always had: ground, ground_edge, sky, parallax_0..2.
// Each look's backdrop packs into a sheet of its own, so a level uploads only its own.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace artgen {

// What tops the ground edge: blades (grass, dry grass, moss) or a lumpy crust (rock, sand, snow).
enum class Cover { Blades, Crust };
// The far strip's skyline.
enum class FarShape { Hills, Mountains, Dunes };
// The middle strip.
enum class MidShape { ScrapPiles, Mesas, Factories };
// Decoration standing behind the ground line (never colliding).
enum class Prop { Tree, DeadTree, Pine, Cactus, Rock, Wreck, Pylon, Sign, Tyres };

struct Look {
  const char* name;
  // Ground: the dirt's mid, light and dark tones and the pebbles' colours.
  uint32_t dirt, dirtLight, dirtDark;
  std::array<uint32_t, 3> pebbles;
  // Ground edge: the top cover, light to dark, the band under it, and the blades' or lumps' height.
  Cover cover;
  uint32_t coverLight, coverMid, coverDark, band;
  float coverHeight;
  // Sky: top, middle, haze; clouds (count and colour); the sun or moon (0..1 across and down the
  // picture, radius in px, colour); stars for a night sky.
  uint32_t skyTop, skyMid, skyHaze;
  int clouds;
  uint32_t cloud;
  float sunX, sunY, sunR;
  uint32_t sun;
  bool stars;
  // Far strip: shape, back and front ridges' colours, snow on the peaks.
  FarShape far;
  uint32_t farBack, farFront;
  bool snowCaps;
  // Middle strip: shape and colour; lit windows for factories.
  MidShape mid;
  uint32_t midColour;
  // Near strip: the fence's two sheet colours, its posts, snow along the top.
  uint32_t fenceA, fenceB, post;
  bool fenceSnow;
  std::array<Prop, 3> props;
};

inline constexpr int kLookCount = 6;

// Look `n`, 1..6.
const Look& look(int n);

// "tree", "dead_tree", ...: the part of a prop's sprite id after prop_N_.
const char* propName(Prop p);

// The id of look n's sprite `base` ("ground", "ground_edge", "sky"), or of its strip k with
// base "parallax" and k 0..2.
std::string lookSpriteId(int n, const std::string& base, int k = -1);

}  // namespace artgen
