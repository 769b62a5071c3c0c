/*
 * Picks the area of the screen the game fills and the camera that shows it, and converts between
 * world units (y up) and pixels (y down) around that camera's position.
 */
#include "platform/render/camera.h"

#include <cmath>

#include "platform/core/runtime.h"

namespace platform {

Rect GameViewport(int w, int h) {
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  constexpr float kLetterbox = 16.0f / 9.0f;
  // Only a screen taller than it is wide gets bars: 720 by 1280 gives vh = 405 and top = 438, so
  // the view spans y 438 to 843.
  if (h <= 0 || w >= h) return {{0, 0}, {fw, fh}};
  const float vh = std::round(fw / kLetterbox), top = std::round((fh - vh) / 2);
  return {{0, top}, {fw, top + vh}};
}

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

// Undoes WorldToScreen when given the same w and h. The scale k must not be zero, as it is the
// divisor.
Vec2 Camera::ScreenToWorld(Vec2 screen, int w, int h) const {
  Vec2 c = transform().position().xy();
  float k = PixelsPerUnit(h);
  return {c.x + (screen.x - w * 0.5f) / k, c.y - (screen.y - h * 0.5f) / k};
}

}  // namespace platform
