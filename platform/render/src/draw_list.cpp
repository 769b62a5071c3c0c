/*
 * Collects textured triangles into one vertex and one index array, split into batches of
 * consecutive draws that share a texture. Quad and Triangles append through BatchFor, and
 * SolidQuad goes through Quad, so call order is kept and alternating between two textures starts a
 * new batch each time. Clear empties the containers so that the list can be filled again.
 */
#include "platform/render/draw_list.h"

#include <algorithm>

namespace platform {

SDL_Color ToSdlColor(Color c) {
  // The cast truncates, so adding 0.5 rounds to nearest: 0.5 becomes 128, not 127.
  auto b = [](float v) { return static_cast<Uint8>(Clamp01(v) * 255.0f + 0.5f); };
  return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

void DrawList::Clear() {
  vertices_.clear();
  indices_.clear();
  batches_.clear();
  kept_.clear();
}

// The reference points into batches_, which may move when a new batch is added, so it must be used
// before BatchFor is called again.
DrawBatch& DrawList::BatchFor(const TextureImage& texture) {
  if (batches_.empty() || batches_.back().texture != &texture) {
    DrawBatch b;
    b.texture = &texture;
    b.firstVertex = static_cast<int>(vertices_.size());
    b.firstIndex = static_cast<int>(indices_.size());
    batches_.push_back(b);
  }
  return batches_.back();
}

void DrawList::Quad(const TextureImage& texture, const Vec2 c[4], float u0, float v0, float u1, float v1,
                    Color color) {
  DrawBatch& b = BatchFor(texture);
  const float iw = 1.0f / texture.width(), ih = 1.0f / texture.height();
  const SDL_Color col = ToSdlColor(color);
  const int base = b.vertexCount;
  // Region corners: bottom-left (u0, v1), bottom-right (u1, v1), top-right (u1, v0), top-left (u0, v0).
  const float us[4] = {u0 * iw, u1 * iw, u1 * iw, u0 * iw};
  const float vs[4] = {v1 * ih, v1 * ih, v0 * ih, v0 * ih};
  for (int i = 0; i < 4; ++i) vertices_.push_back(SDL_Vertex{{c[i].x, c[i].y}, col, {us[i], vs[i]}});
  // Indices count from the batch's firstVertex, not from the start of vertices_: the second quad
  // of a batch has base 4 and adds 4, 5, 6, 4, 6, 7.
  const int idx[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
  indices_.insert(indices_.end(), idx, idx + 6);
  b.vertexCount += 4;
  b.indexCount += 6;
}

void DrawList::SolidQuad(const Vec2 corners[4], Color color) {
  // Sample the middle of the white texture so filtering never reaches an edge.
  const TextureImage& w = *TextureImage::White();
  Quad(w, corners, 1, 1, 3, 3, color);
}

void DrawList::Triangles(const TextureImage& texture, const SDL_Vertex* v, int vertexCount, const int* idx,
                         int indexCount) {
  DrawBatch& b = BatchFor(texture);
  const int base = b.vertexCount;
  vertices_.insert(vertices_.end(), v, v + vertexCount);
  for (int i = 0; i < indexCount; ++i) indices_.push_back(base + idx[i]);
  b.vertexCount += vertexCount;
  b.indexCount += indexCount;
}

}  // namespace platform
