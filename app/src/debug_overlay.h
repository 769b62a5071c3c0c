#pragma once
// The physics debug view: collider outlines, joints and contact points drawn over the scene
// (F3 toggles it; --debug-draw starts with it on).

#include "platform/physics/physics.h"
#include "platform/render/renderer.h"

namespace app {

class PhysicsDebugOverlay : public platform::OverlaySource {
 public:
  explicit PhysicsDebugOverlay(const platform::PhysicsWorld& world) : world_(world) {}
  bool enabled = false;
  /// Line width in screen pixels.
  float lineWidth = 2.0f;
  void BuildOverlay(platform::DrawList& list, int screenW, int screenH) override;

 private:
  const platform::PhysicsWorld& world_;
};

}  // namespace app
