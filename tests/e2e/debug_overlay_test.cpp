// The physics debug view drawn over the scene by the real software renderer.
#include <gtest/gtest.h>

#include "../platform/core/fixture.h"
#include "app/src/debug_overlay.h"
#include "platform/physics/body.h"
#include "platform/physics/collider.h"
#include "platform/render/backend.h"
#include "platform/render/camera.h"

namespace {

class DebugOverlay : public ::testing::Test {
 protected:
  DebugOverlay() {
    platform::RegisterPhysicsTypes();
    platform::RegisterRenderTypes();
    platform::ClassState::ResetAll();
    rt.AddSubsystem(&renderer);
    rt.AddSubsystem(&physics);
    rt.SetSceneSource(&content);
    rt.LoadSceneNow("Empty");
    auto* camera = rt.AddToScene(std::make_unique<platform::SceneObject>("Main Camera"));
    camera->tag = "MainCamera";
    camera->Add<platform::Camera>()->orthographicSize = 5;  // 10 units over 200 px: 20 px a unit
    camera->Get<platform::Camera>()->background = {0, 0, 0, 1};
    box = rt.AddToScene(std::make_unique<platform::SceneObject>("Box"));
    box->Add<platform::BoxCollider>()->SetSize({4, 4});  // static: the box edges at x, y = +-2
    renderer.AddOverlay(&overlay);
    rt.Frame(1.0f / 60);
  }
  static bool Lit(platform::Color c) { return c.r + c.g + c.b > 0.3f; }

  platform::Renderer renderer{platform::MakeSoftwareBackend(200, 200)};
  platform::PhysicsWorld physics;
  platform::ContentLibrary content{test::TestContentDir()};
  platform::Runtime rt;
  app::PhysicsDebugOverlay overlay{physics};
  platform::SceneObject* box = nullptr;
};

TEST_F(DebugOverlay, OutlinesCollidersOnlyWhenOn) {
  overlay.enabled = false;
  platform::Pixels off = renderer.Capture();
  EXPECT_FALSE(Lit(off.At(140, 100)));  // right edge of the box: 100 + 2 * 20

  overlay.enabled = true;
  platform::Pixels on = renderer.Capture();
  EXPECT_TRUE(Lit(on.At(140, 100)));
  EXPECT_TRUE(Lit(on.At(100, 60)));    // top edge
  EXPECT_FALSE(Lit(on.At(100, 100)));  // an outline, not a fill
  EXPECT_FALSE(Lit(on.At(20, 20)));
}

}  // namespace
