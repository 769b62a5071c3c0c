// Map_2 and Map_3 from the game's own content, each driven in-process by the autopilot from a save that
// holds the upgrades a player brings to a later level, to the finish within 150 s of game time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "../saved_game_fixture.h"
#include "game/audio/sounds_manager.h"
#include "game/startup/startup.h"
#include "game/host/pelvanto_adapter.h"
#include "game/level/autopilot.h"
#include "game/level/level_report.h"
#include "game/level/level_types.h"
#include "game/level/ui.h"
#include "game/progress/maps.h"
#include "game/progress/progress.h"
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

/// The content folder's scenes with a build list that also names the new levels (the project's list
/// gets them at integration).
class LevelsSource : public platform::SceneSource {
 public:
  explicit LevelsSource(platform::ContentLibrary& content)
      : content_(content), list_(content.project().scenes) {
    for (const char* name : {"Map_1", "Map_2", "Map_3"})
      if (std::find(list_.begin(), list_.end(), name) == list_.end()) list_.push_back(name);
  }
  const std::vector<std::string>& buildList() const override { return list_; }
  void Build(const std::string& name, platform::Scene& scene) override { content_.Build(name, scene); }

 private:
  platform::ContentLibrary& content_;
  std::vector<std::string> list_;
};

struct LevelCase {
  const char* scene;
  int map;
  // Stages the car brings: engine, transmission, fuel tank, stabs.
  int engine, transmission, fuel, stabs;
};
void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.scene; }

class LevelRunTest : public test::SavedGameTest, public ::testing::WithParamInterface<LevelCase> {
 protected:
  void SetUp() override {
    test::SavedGameTest::SetUp();
    platform::RegisterAudioTypes();
    game::RegisterLevelTypes();
    game::RegisterVehicleTypes();
    game::RegisterAudioTypes();
    game::RegisterStartupTypes();
    game::RegisterProgressTypes();
    game::RegisterHostTypes();
    ASSERT_TRUE(sprites_.LoadFolder(std::string(SCRAPDRIVE_GENERATED_DIR) + "/art"))
        << "generated art missing";
    platform::ClipCatalog::Clear();
    platform::ClipCatalog::Load(std::filesystem::path(SCRAPDRIVE_GENERATED_DIR) / "sound");
    content_ = std::make_unique<platform::ContentLibrary>(std::string(SCRAPDRIVE_SOURCE_DIR) + "/content");
    source_ = std::make_unique<LevelsSource>(*content_);
    // Three maps, whatever the project's count says until the new levels are in its lists.
    platform::Json settings = content_->project().settings;
    settings["progress"]["countMaps"] = 3;
    game::ConfigureProgress(settings);
    physics_ =
        std::make_unique<platform::PhysicsWorld>(platform::ParsePhysicsSettings(content_->project().physics));
    game::SetHost(&calls_);
    platform::Time::scale = 1;
    platform::Time::fixedStep = content_->project().fixedStep;
    runtime_ = std::make_unique<platform::Runtime>();
    runtime_->SetSceneSource(source_.get());
    runtime_->AddSubsystem(physics_.get());
    runtime_->AddSubsystem(&ui_);
    runtime_->AddSubsystem(&cameras_);
    runtime_->AddSubsystem(&audioService_);
    runtime_->AddSubsystem(&pilot_);
  }
  void TearDown() override {
    runtime_.reset();
    game::SetHost(nullptr);
    test::SavedGameTest::TearDown();
  }

  platform::SpriteCatalog sprites_;
  std::unique_ptr<platform::ContentLibrary> content_;
  std::unique_ptr<LevelsSource> source_;
  platform::NoneHost none_;
  platform::HostCallLog calls_{none_};
  std::unique_ptr<platform::PhysicsWorld> physics_;
  platform::UiSystem ui_{nullptr, 1280, 720};
  platform::CameraSystem cameras_;
  platform::AudioSystem audio_{platform::MakeAudioBackend(true)};
  platform::AudioService audioService_{audio_};
  game::Autopilot pilot_;
  std::unique_ptr<platform::Runtime> runtime_;
};

TEST_P(LevelRunTest, TheAutopilotDrivesTheLevelToTheFinish) {
  const LevelCase& c = GetParam();
  game::WriteStage("Car_1", game::PartName::Engine, c.engine);
  game::WriteStage("Car_1", game::PartName::Transmission, c.transmission);
  game::WriteStage("Car_1", game::PartName::FuelTank, c.fuel);
  game::WriteStage("Car_1", game::PartName::Stabs, c.stabs);

  runtime_->LoadSceneNow(c.scene);
  runtime_->Frame(1.0f / 60);
  auto* car = platform::FindFirst<game::Car>();
  ASSERT_NE(car, nullptr) << "the spawner placed the current car";
  const float startX = car->transform().position().x;
  const float finishX = platform::FindByName("Finish")->transform().position().x;
  EXPECT_GT(finishX - startX, 640.0f + 300) << "longer than the first level";

  double maxX = startX;
  float maxRoll = 0;
  for (int frames = 0; frames < 60 * 150 && !game::UI::ui->resultShown(); ++frames) {
    runtime_->Frame(1.0f / 60);
    if (auto* now = platform::FindFirst<game::Car>()) {
      maxX = std::max<double>(maxX, now->transform().position().x);
      maxRoll = std::max(maxRoll, std::fabs(now->angleCar));
    }
  }
  ASSERT_TRUE(game::UI::ui->resultShown())
      << c.scene << ": the car got no further than x = " << maxX << " in " << platform::Time::now << " s";
  const float finishedAt = platform::Time::now;
  for (int i = 0; i < 120; ++i) runtime_->Frame(1.0f / 60);
  platform::Json level = game::DumpLevel();
  EXPECT_EQ(level["message"], "Completed!")
      << "the level ended at x = " << maxX << " (finish at " << finishX << "), not at the finish";
  EXPECT_TRUE(game::Maps::GetCompleted(c.map));
  EXPECT_FALSE(game::Maps::GetCompleted(c.map - 1)) << "only the driven map is marked";
  std::cout << c.scene << " finished after " << finishedAt << " s of game time; largest roll " << maxRoll
            << " degrees\n";
}

INSTANTIATE_TEST_SUITE_P(LaterLevels, LevelRunTest,
                         ::testing::Values(LevelCase{"Map_2", 1, 2, 3, 8, 2},
                                           LevelCase{"Map_3", 2, 4, 5, 8, 4}),
                         [](const ::testing::TestParamInfo<LevelCase>& info) {
                           return std::string(info.param.scene);
                         });

}  // namespace
