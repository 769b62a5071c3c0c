/*
 * Places a sprite's rectangle in the world and draws it. Bounds and Emit both start from
 * WorldCorners, so the reported box matches the picture drawn.
 */
#include "platform/render/sprite_renderer.h"

#include <algorithm>

namespace platform {

namespace {
// The sprite's corners in world space: bottom-left, bottom-right, top-right, top-left.
void WorldCorners(const Transform& t, const Sprite& s, Vec2 out[4]) {
  // Scale, then rotation, then position: with scale 2 and a turn of 90 degrees, local (1, 0)
  // becomes (2, 0), then (0, 2), and is then moved by p.
  const Vec3 p = t.position();
  const Vec3 sc = t.lossyScale();
  const float rot = t.rotation() * kDegToRad;
  const float c = std::cos(rot), sn = std::sin(rot);
  const Vec2 mn = s.boundsMin(), mx = s.boundsMax();
  const Vec2 local[4] = {{mn.x, mn.y}, {mx.x, mn.y}, {mx.x, mx.y}, {mn.x, mx.y}};
  for (int i = 0; i < 4; ++i) {
    float x = local[i].x * sc.x, y = local[i].y * sc.y;
    out[i] = {p.x + c * x - sn * y, p.y + sn * x + c * y};
  }
}
}  // namespace

bool SpriteRenderer::Bounds(Rect& out) const {
  const Sprite* s = sprite.get();
  if (!s || !s->sheet) return false;
  Vec2 w[4];
  WorldCorners(transform(), *s, w);
  out.min = out.max = w[0];
  for (int i = 1; i < 4; ++i) {
    out.min = {std::min(out.min.x, w[i].x), std::min(out.min.y, w[i].y)};
    out.max = {std::max(out.max.x, w[i].x), std::max(out.max.y, w[i].y)};
  }
  return true;
}

void SpriteRenderer::Emit(DrawList& list, const WorldView& view) {
  const Sprite* s = sprite.get();
  if (!s || !s->sheet) return;
  Vec2 w[4];
  WorldCorners(transform(), *s, w);
  for (auto& p : w) p = view.ToScreen(p);
  float u0 = static_cast<float>(s->x), u1 = static_cast<float>(s->x + s->w);
  float v0 = static_cast<float>(s->y), v1 = static_cast<float>(s->y + s->h);
  // Swapping the texture edges mirrors the image while the corners stay put, so a flip does not
  // change Bounds.
  if (flipX) std::swap(u0, u1);
  if (flipY) std::swap(v0, v1);
  list.Quad(*s->sheet, w, u0, v0, u1, v1, color);
}

}  // namespace platform
