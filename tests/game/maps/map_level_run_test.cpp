// The levels after the first from the game's own content, each driven in-process by the autopilot from a
// save that holds the upgrades a player brings to a later level, through its obstacles and towers to the
// finish within 250 s of frame time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "../level_run_fixture.h"
#include "game/audio/sounds_manager.h"
#include "game/host/pelvanto_adapter.h"
#include "game/level/autopilot.h"
#include "game/level/level_report.h"
#include "game/level/level_types.h"
#include "game/level/ui.h"
#include "game/progress/maps.h"
#include "game/progress/progress.h"
#include "game/startup/startup.h"
#include "game/vehicle/car.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/clip_catalog.h"
#include "platform/audio/components.h"
#include "platform/camera/cameras.h"
#include "platform/content/content.h"
#include "platform/core/runtime.h"
#include "platform/core/time.h"
#include "platform/host/host.h"
#include "platform/physics/physics.h"
#include "platform/render/sprite.h"
#include "platform/ui/ui_system.h"

namespace {

// One row of the table at the end of the file: the level to load, its index in the progress data
// and the car to drive it with.
struct LevelCase {
  const char* scene;
  // Zero-based, so one less than the number in the scene name: Map_2 is map 1.
  int map;
  // Stages the car brings: engine, transmission, fuel tank, stabs.
  int engine, transmission, fuel, stabs;
};
// GoogleTest finds this by argument-dependent lookup and prints the scene name for a parameter
// instead of its raw bytes.
void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.scene; }

class LevelRunTest : public test::LevelRunFixture, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(LevelRunTest, TheAutopilotDrivesTheLevelToTheFinish) {
  const LevelCase& c = GetParam();
  GiveFirstCarStages(c.engine, c.transmission, c.fuel, c.stabs);

  runtime_->LoadSceneNow(c.scene);
  runtime_->Frame(1.0f / 60);
  auto* car = platform::FindFirst<game::Car>();
  ASSERT_NE(car, nullptr) << "the spawner placed the current car";
  const float startX = car->transform().position().x;
  const float finishX = platform::FindByName("Finish")->transform().position().x;
  // The finish must lie more than 940 units beyond the point where the car starts.
  EXPECT_GT(finishX - startX, 640.0f + 300) << "longer than the first level";

  double maxX = startX;
  float maxRoll = 0;
  // 60 * 250 is 15000 frames of 1/60 s, which makes the 250 s limit; the loop ends sooner once the
  // result is shown.
  for (int frames = 0; frames < 60 * 250 && !game::UI::ui->resultShown(); ++frames) {
    runtime_->Frame(1.0f / 60);
    // The car is looked up afresh each frame, so a frame without one is skipped and the maxima
    // keep their last values.
    if (auto* now = platform::FindFirst<game::Car>()) {
      maxX = std::max<double>(maxX, now->transform().position().x);
      maxRoll = std::max(maxRoll, std::fabs(now->angleCar));
    }
  }
  ASSERT_TRUE(game::UI::ui->resultShown())
      << c.scene << ": the car got no further than x = " << maxX << " in " << platform::Time::now << " s";
  // Taken before the two extra seconds below, so the printed time leaves them out.
  const float finishedAt = platform::Time::now;
  for (int i = 0; i < 120; ++i) runtime_->Frame(1.0f / 60);
  platform::Json level = game::DumpLevel();
  EXPECT_EQ(level["message"], "Completed!")
      << "the level ended at x = " << maxX << " (finish at " << finishX << "), not at the finish";
  EXPECT_TRUE(game::Maps::GetCompleted(c.map));
  // Needs a map before this one, so a row with map 0 would ask about index -1.
  EXPECT_FALSE(game::Maps::GetCompleted(c.map - 1)) << "only the driven map is marked";
  std::cout << c.scene << " finished after " << finishedAt << " s of game time; largest roll " << maxRoll
            << " degrees\n";
}

// The scene name becomes the test name, so each scene can appear only once here and must keep to
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    LaterLevels, LevelRunTest,
    ::testing::Values(LevelCase{"Map_2", 1, 2, 3, 8, 2}, LevelCase{"Map_3", 2, 4, 5, 8, 4},
                      LevelCase{"Map_4", 3, 4, 4, 4, 4}, LevelCase{"Map_5", 4, 4, 4, 4, 4},
                      LevelCase{"Map_6", 5, 4, 4, 4, 4}),
    [](const ::testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.scene); });

}  // namespace
