/*
 * Gathers the complete sprite list by having each category's function append to one vector.
 */
#include "tools/artgen/src/draw_util.h"

namespace artgen {

std::vector<SpriteDef> allSprites() {
  std::vector<SpriteDef> out;
  addVehicleSprites(out);
  addPartSprites(out);
  addFigureSprites(out);
  addWorldSprites(out);
  addUiSprites(out);
  addLetterSprites(out);
  return out;
}

}  // namespace artgen
