#include "platform/render/camera.h"

#include "platform/core/runtime.h"

namespace platform {

Camera* Camera::main() {
  Camera* first = nullptr;
  for (Camera* c : FindAll<Camera>()) {
    if (!c->isActiveAndEnabled()) continue;
    if (c->object().tag == "MainCamera") return c;
    if (!first) first = c;
  }
  return first;
}

Rect Camera::ViewRect(int w, int h) const {
  Vec2 c = transform().position().xy();
  float halfH = orthographicSize;
  float halfW = h > 0 ? orthographicSize * w / h : 0;
  return {{c.x - halfW, c.y - halfH}, {c.x + halfW, c.y + halfH}};
}

Vec2 Camera::WorldToScreen(Vec2 world, int w, int h) const {
  Vec2 c = transform().position().xy();
  float k = PixelsPerUnit(h);
  return {w * 0.5f + (world.x - c.x) * k, h * 0.5f - (world.y - c.y) * k};
}

Vec2 Camera::ScreenToWorld(Vec2 screen, int w, int h) const {
  Vec2 c = transform().position().xy();
  float k = PixelsPerUnit(h);
  return {c.x + (screen.x - w * 0.5f) / k, c.y - (screen.y - h * 0.5f) / k};
}

}  // namespace platform
