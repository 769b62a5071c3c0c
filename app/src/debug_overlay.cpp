/*
 * Turns the physics world's debug lines, circles and points into solid quads in screen pixels.
 * Each enabled call fetches the shapes anew and maps them through the main camera into the game
 * viewport. Without a camera nothing is drawn.
 */
#include "app/src/debug_overlay.h"

#include <cmath>

#include "platform/render/camera.h"

namespace app {
namespace {
using platform::Vec2;

void Segment(platform::DrawList& list, Vec2 a, Vec2 b, float width, platform::Color color) {
  Vec2 d = b - a;
  float len = d.Length();
  // Coincident ends have no direction, and the division by len below needs one.
  if (len < 1e-3f) return;
  // Half the width along the normal: d = (10, 0) with width 2 gives n = (0, 1).
  Vec2 n = Vec2{-d.y, d.x} * (0.5f * width / len);
  const Vec2 corners[4] = {a - n, b - n, b + n, a + n};
  list.SolidQuad(corners, color);
}
}  // namespace

void PhysicsDebugOverlay::BuildOverlay(platform::DrawList& list, int screenW, int screenH) {
  if (!enabled) return;
  const platform::Camera* camera = platform::Camera::main();
  if (!camera) return;
  const platform::Rect port = platform::GameViewport(screenW, screenH);
  auto toScreen = [&](Vec2 w) {
    return port.min +
           camera->WorldToScreen(w, static_cast<int>(port.size().x), static_cast<int>(port.size().y));
  };
  platform::PhysicsDebugDraw draw = world_.DebugDraw();
  for (auto& l : draw.lines) Segment(list, toScreen(l.a), toScreen(l.b), lineWidth, l.color);
  for (auto& c : draw.circles) {
    constexpr int kSides = 20;
    for (int i = 0; i < kSides; ++i) {
      float a0 = 2 * platform::kPi * i / kSides, a1 = 2 * platform::kPi * (i + 1) / kSides;
      // Computed in world units, so the circle scales with the camera while its outline keeps its
      // pixel width.
      Vec2 p0 = c.centre + Vec2{std::cos(a0), std::sin(a0)} * c.radius;
      Vec2 p1 = c.centre + Vec2{std::cos(a1), std::sin(a1)} * c.radius;
      Segment(list, toScreen(p0), toScreen(p1), lineWidth, c.color);
    }
  }
  for (auto& p : draw.points) {
    Vec2 s = toScreen(p.at);
    // Half the side: width 2 gives a 12-pixel square.
    const float h = 3 * lineWidth;
    const Vec2 corners[4] = {{s.x - h, s.y + h}, {s.x + h, s.y + h}, {s.x + h, s.y - h}, {s.x - h, s.y - h}};
    list.SolidQuad(corners, p.color);
  }
}

}  // namespace app
