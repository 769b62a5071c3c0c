// Each map's big jump from the game's own content, driven in-process by the autopilot: the camera keeps
// the car in the middle of the view through the whole jump, the sky covers every view, and the nearest
// full backdrop strip reaches down below the ground wherever the view shows ground.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "../level_run_fixture.h"
#include "game/level/behavior_camera.h"
#include "game/level/ui.h"
#include "game/vehicle/car.h"
#include "platform/core/time.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/render/sprite_renderer.h"

namespace {

class JumpFramingTest : public test::LevelRunFixture {
 protected:
  static constexpr float kAspect = 16.0f / 9.0f;  // the fixture's cameras frame a 1280 x 720 screen

  /// The union of the world bounds of every sprite at or under `path`.
  static platform::Rect SpriteBounds(const std::string& path) {
    platform::SceneObject* root = platform::FindByReference(path);
    EXPECT_NE(root, nullptr) << path;
    platform::Rect all{{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()},
                       {std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()}};
    if (!root) return all;
    root->VisitTree(false, [&](const platform::SceneObject& o) {
      for (auto* s : o.GetAll<platform::SpriteRenderer>()) {
        platform::Rect r;
        if (!s->Bounds(r)) continue;
        all.min = {std::min(all.min.x, r.min.x), std::min(all.min.y, r.min.y)};
        all.max = {std::max(all.max.x, r.max.x), std::max(all.max.y, r.max.y)};
      }
      return true;
    });
    return all;
  }

  /// The lowest point of the ground line between x0 and x1.
  static float LowestGround(float x0, float x1) {
    auto* ground = platform::FindByReference("Ground")->Get<platform::ChainCollider>();
    float lowest = std::numeric_limits<float>::max();
    const auto& p = ground->points();
    for (std::size_t i = 0; i + 1 < p.size(); ++i) {
      const float a = std::min(p[i].x, p[i + 1].x), b = std::max(p[i].x, p[i + 1].x);
      if (b < x0 || a > x1) continue;
      lowest = std::min({lowest, p[i].y, p[i + 1].y});
    }
    return lowest;
  }
};

// Through the jump means from the frame the car enters the jump's cinematic trigger until one second of
// game time after it lands. The car is in the middle third of the view when its root lies within a
// sixth of the view's width of the view's centre horizontally and within a sixth of its height
// vertically.
TEST_F(JumpFramingTest, TheCarStaysInTheMiddleThirdAndTheSkyAndHillsCoverTheViewThroughEachJump) {
  GiveFirstCarStages(4, 4, 4, 4);  // a car that reaches every jump
  std::vector<std::string> maps;
  for (const std::string& s : content_->project().scenes)
    if (s.rfind("Map_", 0) == 0) maps.push_back(s);
  ASSERT_GE(maps.size(), 6u) << "the campaign's levels, from the scene build list";
  for (const std::string& map : maps) {
    SCOPED_TRACE(map);
    // The previous level may have been left in slow motion; the game leaves a level only through the
    // garage or Restart, and both put the time scale back.
    platform::Time::scale = 1;
    platform::Time::fixedStep = content_->project().fixedStep;
    runtime_->LoadSceneNow(map);
    runtime_->Frame(1.0f / 60);
    game::BehaviorCamera* director = game::BehaviorCamera::inst.get();
    ASSERT_NE(director, nullptr);
    ASSERT_TRUE(director->vcamTriggerGroup && director->vcamMainFly);
    platform::Camera* camera = platform::Camera::main();
    ASSERT_NE(camera, nullptr);

    enum class Phase { Before, Entered, Airborne, Landed } phase = Phase::Before;
    double landedAt = 0;
    int checked = 0, worstFrame = -1;
    float worstX = 0, worstY = 0;
    for (int frame = 0; frame < 60 * 250; ++frame) {
      runtime_->Frame(1.0f / 60);
      game::UI* ui = game::UI::ui.get();
      game::Car* car = ui ? ui->car.get() : nullptr;
      ASSERT_NE(car, nullptr);
      const bool trigger = director->vcamTriggerGroup->priority() == 18;
      const bool flying = director->vcamMainFly->priority() == 11;
      if (phase == Phase::Before && trigger) phase = Phase::Entered;
      if (phase == Phase::Entered && flying) phase = Phase::Airborne;
      if (phase == Phase::Airborne && !flying) {
        phase = Phase::Landed;
        landedAt = platform::Time::now;
      }
      if (phase == Phase::Landed && platform::Time::now > landedAt + 1.0) break;
      if (phase == Phase::Before) continue;

      ++checked;
      const platform::Vec2 eye = camera->transform().position().xy();
      const float halfH = camera->orthographicSize, halfW = halfH * kAspect;
      const platform::Vec2 at = car->transform().position().xy();
      const float offX = std::fabs(at.x - eye.x) / halfW, offY = std::fabs(at.y - eye.y) / halfH;
      if (std::max(offX * 3, offY * 3) > std::max(worstX * 3, worstY * 3)) {
        worstX = offX;
        worstY = offY;
        worstFrame = checked;
      }
      const platform::Rect view{eye - platform::Vec2{halfW, halfH}, eye + platform::Vec2{halfW, halfH}};
      const platform::Rect sky = SpriteBounds("Main Camera/Sky");
      ASSERT_TRUE(sky.min.x <= view.min.x && sky.min.y <= view.min.y && sky.max.x >= view.max.x &&
                  sky.max.y >= view.max.y)
          << "the sky's edge shows at frame " << checked << " of the jump: view [" << view.min.x << ", "
          << view.min.y << "] to [" << view.max.x << ", " << view.max.y << "], sky [" << sky.min.x << ", "
          << sky.min.y << "] to [" << sky.max.x << ", " << sky.max.y << "]";
      const platform::Rect hills = SpriteBounds("Main Camera/Backdrop0");
      const float ground = LowestGround(view.min.x, view.max.x);
      ASSERT_LE(hills.min.y, std::max(ground, view.min.y))
          << "sky shows between the hills and the ground at frame " << checked << " of the jump";
      ASSERT_TRUE(hills.min.x <= view.min.x && hills.max.x >= view.max.x)
          << "the hills end inside the view at frame " << checked << " of the jump";
    }
    game::Car* last = game::UI::ui ? game::UI::ui->car.get() : nullptr;
    ASSERT_EQ(phase, Phase::Landed) << "the car never took the jump (reached phase "
                                    << static_cast<int>(phase)
                                    << ", the car at x = " << (last ? last->transform().position().x : 0)
                                    << ", result shown: " << (game::UI::ui && game::UI::ui->resultShown())
                                    << ")";
    EXPECT_LE(worstX, 1.0f / 3) << "at frame " << worstFrame << " of " << checked
                                << " the car was this far off the view's centre, in half widths";
    EXPECT_LE(worstY, 1.0f / 3) << "at frame " << worstFrame << " of " << checked
                                << " the car was this far off the view's centre, in half heights";
    std::cout << map << ": " << checked << " frames through the jump; the car at most " << worstX
              << " half widths and " << worstY << " half heights off the view's centre\n";
  }
}

}  // namespace
