/*
 * Draws every atlas picture into one labelled grid, twelve to a row, for viewing at a glance.
 * contactSheet fits each picture into its cell, drawScaled resamples it and drawLabel writes the
 * id below. Both blend through over() onto a sheet that starts opaque white and stays opaque.
 */
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "tools/artgen/atlas.h"

namespace artgen {
namespace {

constexpr int kCellW = 176, kCellH = 176, kPicW = 164, kPicH = 144, kColumns = 12;
constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Takes straight colour from 0 to 1 over an opaque pixel, so no division by the resulting alpha is
// needed.
void over(uint8_t* d, const float s[4]) {
  float a = s[3];
  for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(std::lround(s[c] * 255 * a + d[c] * (1 - a)));
  d[3] = 255;
}

// Box-filtered scale of `pic` into a w x h area of `out` at (x, y), composited over what is there.
void drawScaled(Image& out, const Image& pic, int x, int y, int w, int h) {
  float sx = static_cast<float>(pic.w) / w, sy = static_cast<float>(pic.h) / h;
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      // The source span behind one output pixel, at least one pixel wide so that enlarging still
      // finds a sample. Halving a width maps output 3 to source 6 and 7.
      int x0 = static_cast<int>(i * sx), x1 = std::max(x0 + 1, static_cast<int>((i + 1) * sx));
      int y0 = static_cast<int>(j * sy), y1 = std::max(y0 + 1, static_cast<int>((j + 1) * sy));
      float acc[4] = {0, 0, 0, 0};
      int n = 0;
      for (int v = y0; v < std::min(y1, pic.h); ++v)
        for (int u = x0; u < std::min(x1, pic.w); ++u) {
          const uint8_t* p = pic.px(u, v);
          float a = p[3] / 255.0f;
          for (int c = 0; c < 3; ++c) acc[c] += p[c] / 255.0f * a;
          acc[3] += a;
          ++n;
        }
      if (n == 0 || acc[3] <= 0) continue;
      // Colour is averaged by alpha and divided back to straight form: one opaque red and one
      // clear pixel give full red at alpha 0.5, with no dark fringe.
      float s[4] = {acc[0] / acc[3], acc[1] / acc[3], acc[2] / acc[3], acc[3] / n};
      over(out.px(x + i, y + j), s);
    }
}

void drawLabel(Image& out, TTF_Font* font, const std::string& text, int cx, int y) {
  // Without a font the sheet is still made, only without labels.
  if (!font) return;
  SDL_Surface* raw = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{30, 24, 20, 255});
  if (!raw) return;
  // RGBA32 fixes the byte order in memory on any platform, as the reads below expect.
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  if (!s) return;
  int x0 = cx - s->w / 2;
  for (int j = 0; j < s->h; ++j)
    for (int i = 0; i < s->w; ++i) {
      int x = x0 + i, yy = y + j;
      // Clips to the sheet only, so a long label can run into neighbouring cells.
      if (x < 0 || yy < 0 || x >= out.w || yy >= out.h) continue;
      const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + j * s->pitch + i * 4;
      float f[4] = {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
      over(out.px(x, yy), f);
    }
  SDL_FreeSurface(s);
}

}  // namespace

Image contactSheet(const Atlas& atlas) {
  int n = static_cast<int>(atlas.sprites.size());
  // Rounds up: 13 sprites need two rows, and none give a sheet of height 0.
  int rows = (n + kColumns - 1) / kColumns;
  Image out;
  out.w = kColumns * kCellW;
  out.h = rows * kCellH;
  out.rgba.assign(static_cast<size_t>(out.w) * out.h * 4, 255);
  bool ttf = TTF_Init() == 0;
  TTF_Font* font = ttf ? TTF_OpenFont(kFont, 12) : nullptr;
  for (int k = 0; k < n; ++k) {
    int cx = (k % kColumns) * kCellW, cy = (k / kColumns) * kCellH;
    // Checkerboard behind each picture so transparency and white sprites show.
    for (int j = 0; j < kPicH; ++j)
      for (int i = 0; i < kPicW; ++i) {
        uint8_t v = ((i / 8 + j / 8) % 2) ? 200 : 170;
        uint8_t* d = out.px(cx + 6 + i, cy + 4 + j);
        d[0] = d[1] = d[2] = v;
      }
    const Image& pic = atlas.pictures[k];
    // Fits the picture area without stretching and enlarges at most three times. A 328 x 144
    // picture gets scale 0.5 and becomes 164 x 72.
    float scale = std::min({3.0f, static_cast<float>(kPicW) / pic.w, static_cast<float>(kPicH) / pic.h});
    // Very thin pictures could round down to 0, which drawScaled would divide by.
    int w = std::max(1, static_cast<int>(pic.w * scale)), h = std::max(1, static_cast<int>(pic.h * scale));
    drawScaled(out, pic, cx + 6 + (kPicW - w) / 2, cy + 4 + (kPicH - h) / 2, w, h);
    drawLabel(out, font, atlas.sprites[k].id, cx + kCellW / 2, cy + kPicH + 8);
  }
  // The font must be closed before the library shuts down.
  if (font) TTF_CloseFont(font);
  if (ttf) TTF_Quit();
  return out;
}

}  // namespace artgen
