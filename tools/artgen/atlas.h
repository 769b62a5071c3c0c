// Sprite definitions, packing them into sheets and the sprites.json index the game reads.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/artgen/canvas.h"
#include "tools/artgen/image.h"

namespace artgen {

// Sprites of one group share sheets, so a scene's world, backdrop and UI each draw from few textures.
enum class Group { World, Backdrop, Ui };

struct SpriteDef {
  std::string id;
  int w = 0, h = 0;        // picture size in pixels
  float ppu = 128;         // pixels per world unit (metre); 100 for UI (reference-canvas pixels)
  Vec2 pivot{0.5f, 0.5f};  // 0..1 from the bottom-left corner
  Group group = Group::World;
  bool tileX = false;  // tiles horizontally: padding wraps around instead of repeating the edge
  // Sprites of one group and one set share sheets: each map look's backdrop is a set of its own,
  // so a level uploads only its own look's sheet.
  int sheetSet = 0;
  // The drawing code; empty for a sprite drawn as a file, art/<id>.svg.
  std::function<void(Canvas&)> draw;
};

// Every sprite of the game, in a fixed order.
std::vector<SpriteDef> allSprites();

struct PlacedSprite {
  std::string id;
  int sheet = 0, x = 0, y = 0, w = 0, h = 0;  // rectangle on the sheet, y from the top
  Vec2 pivot;
  float ppu = 0;
  bool tileX = false;
};

struct AtlasSettings {
  int padding = 2;     // extruded border around each sprite
  int maxSize = 2048;  // largest sheet side
  std::string artDir;  // where the SVG drawings (<id>.svg) are; empty for none
};

struct Atlas {
  std::vector<Image> sheets;
  std::vector<PlacedSprite> sprites;  // sorted by id
  std::vector<Image> pictures;        // each sprite's own picture, same order as `sprites`
};

// Draws every definition (by its code, or from <artDir>/<id>.svg when it has none) and packs them
// (shelf packing, tallest first) into power-of-two sheets. Throws std::runtime_error when a sprite
// cannot fit, two definitions share an id, a sprite has both code and a file or neither, or a file
// has no definition.
// Each picture is drawn on its own canvas, turned to straight alpha and its transparent pixels
// given their neighbours' colour before packing.
Atlas buildAtlas(const std::vector<SpriteDef>& defs, const AtlasSettings& settings = {});

// The sprites.json text: {"sheets": [...], "sprites": {id: {sheet, x, y, w, h, pivot, ppu}}}.
std::string atlasJson(const Atlas& atlas);

// Writes sheet_<n>.png and sprites.json into `dir` (which must exist). Throws on I/O errors.
void writeAtlas(const Atlas& atlas, const std::string& dir);

// One picture of every sprite on a grid, each with its id printed beneath.
Image contactSheet(const Atlas& atlas);

}  // namespace artgen
