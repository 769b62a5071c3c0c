#pragma once
// Draw lists: textured triangles in screen pixels, grouped into batches of one texture. Renderers
// append quads in draw order; consecutive quads of the same texture extend one batch, and each
// batch goes to the backend as one SDL_RenderGeometry call.

#include <SDL2/SDL_render.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/sprite.h"

namespace platform {

struct DrawBatch {
  const TextureImage* texture = nullptr;
  int firstVertex = 0, vertexCount = 0;
  /// Indices are relative to firstVertex.
  int firstIndex = 0, indexCount = 0;
};

/// Screen-space placement: pixel coordinates, y down, origin top-left.
class DrawList {
 public:
  void Clear();
  /// A quad with corners in order bottom-left, bottom-right, top-right, top-left (as seen in the
  /// sprite's own frame) and the matching texture region in pixels of `texture` (u0,v0 = its
  /// top-left). Flipping is done by swapping the region's edges.
  void Quad(const TextureImage& texture, const Vec2 corners[4], float u0, float v0, float u1, float v1,
            Color color);
  /// An untextured quad (the white texture).
  void SolidQuad(const Vec2 corners[4], Color color);
  /// Triangles of one texture: vertices in pixels with uv in 0..1, indices into them.
  void Triangles(const TextureImage& texture, const SDL_Vertex* vertices, int vertexCount, const int* indices,
                 int indexCount);

  const std::vector<SDL_Vertex>& vertices() const { return vertices_; }
  const std::vector<int>& indices() const { return indices_; }
  const std::vector<DrawBatch>& batches() const { return batches_; }
  /// Keeps the textures of this list alive until the next Clear.
  void Keep(std::shared_ptr<TextureImage> image) { kept_.push_back(std::move(image)); }

 private:
  DrawBatch& BatchFor(const TextureImage& texture);
  std::vector<SDL_Vertex> vertices_;
  std::vector<int> indices_;
  std::vector<DrawBatch> batches_;
  std::vector<std::shared_ptr<TextureImage>> kept_;
};

SDL_Color ToSdlColor(Color c);

}  // namespace platform
