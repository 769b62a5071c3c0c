// Sprites drawn as SVG files (art/NAME.svg), rendered with librsvg.
#pragma once

#include <map>
#include <string>

#include "tools/artgen/atlas.h"
#include "tools/artgen/canvas.h"

namespace artgen {

// Every `*.svg` in `dir` by sprite id (the file name without ".svg"); empty when `dir` is empty or
// missing.
std::map<std::string, std::string> findSvgs(const std::string& dir);

// Renders the SVG file at `path` onto the whole canvas (its view box fitted to the canvas size).
// Throws std::runtime_error naming the file when it cannot be read or parsed, or when it still
// holds text (texts must be converted to paths so the picture does not depend on the fonts here).
void drawSvg(Canvas& c, const std::string& path);

// The SVG text of a sprite drawn by code, made by recording every fill its drawing makes: plain
// paths, strokes, gradients and masks, so it opens in Inkscape and renders as the code draws.
// Throws std::runtime_error for drawings with no SVG form here (erasing, per-pixel paints).
std::string exportSvg(const SpriteDef& def);

}  // namespace artgen
