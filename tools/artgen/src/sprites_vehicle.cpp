// Car bodies: side views facing right (+x), wheels drawn separately, drawn as art/car_body_*.svg.
// Each body has wheel arches whose centres sit at the wheel positions listed in README.md.
#include "tools/artgen/src/draw_util.h"

namespace artgen {

void addVehicleSprites(std::vector<SpriteDef>& out) {
  out.push_back(svgSprite("car_body_1", 464, 200, 128, Group::World));  // pickup
  out.push_back(svgSprite("car_body_2", 410, 190, 128, Group::World));  // buggy
  out.push_back(svgSprite("car_body_3", 512, 226, 128, Group::World));  // truck
}

}  // namespace artgen
