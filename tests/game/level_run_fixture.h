#pragma once
// A level from the game's own content driven in-process by the autopilot: the physics world, UI, cameras,
// silent sound and the pilot, as the app wires them, over a saved game in a temporary file.

#include <filesystem>
#include <memory>
#include <string>

#include "game/game_types.h"
#include "game/host/pelvanto_adapter.h"
#include "game/level/autopilot.h"
#include "game/progress/progress.h"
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
#include "saved_game_fixture.h"

namespace test {

class LevelRunFixture : public SavedGameTest {
 protected:
  void SetUp() override {
    SavedGameTest::SetUp();
    game::RegisterGameTypes();
    ASSERT_TRUE(sprites_.LoadFolder(std::string(SCRAPDRIVE_GENERATED_DIR) + "/art"))
        << "generated art missing";
    platform::ClipCatalog::Clear();
    platform::ClipCatalog::Load(std::filesystem::path(SCRAPDRIVE_GENERATED_DIR) / "sound");
    content_ = std::make_unique<platform::ContentLibrary>(std::string(SCRAPDRIVE_SOURCE_DIR) + "/content");
    game::ConfigureProgress(content_->project().settings);
    physics_ =
        std::make_unique<platform::PhysicsWorld>(platform::ParsePhysicsSettings(content_->project().physics));
    game::SetHost(&calls_);
    platform::Time::scale = 1;
    platform::Time::fixedStep = content_->project().fixedStep;
    runtime_ = std::make_unique<platform::Runtime>();
    runtime_->SetSceneSource(content_.get());
    runtime_->AddSubsystem(physics_.get());
    runtime_->AddSubsystem(&ui_);
    runtime_->AddSubsystem(&cameras_);
    runtime_->AddSubsystem(&audioService_);
    runtime_->AddSubsystem(&pilot_);
  }
  void TearDown() override {
    runtime_.reset();
    game::SetHost(nullptr);
    SavedGameTest::TearDown();
  }

  /// Runs frames of 1/60 s until `seconds` of frame time have passed.
  void Run(float seconds) {
    for (int i = 0, n = static_cast<int>(seconds * 60 + 0.5f); i < n; ++i) runtime_->Frame(1.0f / 60);
  }
  /// A finger's tap on the UI object at `path`: pressed and released at its centre through the UI's
  /// hit-testing (whatever lies in front takes the press), then one frame.
  /// The stages the first car brings into a level.
  static void GiveFirstCarStages(int engine, int transmission, int fuelTank, int stabs) {
    game::WriteStage("Car_1", game::PartName::Engine, engine);
    game::WriteStage("Car_1", game::PartName::Transmission, transmission);
    game::WriteStage("Car_1", game::PartName::FuelTank, fuelTank);
    game::WriteStage("Car_1", game::PartName::Stabs, stabs);
  }

  void Tap(const std::string& path) {
    platform::SceneObject* o = platform::FindByReference(path);
    ASSERT_NE(o, nullptr) << "no active object " << path;
    auto* rect = o->Get<platform::RectTransform>();
    ASSERT_NE(rect, nullptr) << path << " is no UI object";
    ui_.Layout();
    const platform::Vec2 at = rect->ScreenCentre();
    ui_.QueuePointerDown(kTapPointer, at);
    ui_.QueuePointerUp(kTapPointer, at);
    runtime_->Frame(1.0f / 60);
  }
  static constexpr int kTapPointer = 7;

  platform::SpriteCatalog sprites_;
  std::unique_ptr<platform::ContentLibrary> content_;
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

}  // namespace test
