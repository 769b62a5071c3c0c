#pragma once
// The game as the benchmarks run it: in this process, headless and silent, over the shipped content,
// with a fresh save in a temporary folder and the autopilot at the pedals.

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "game/common/prefs.h"
#include "game/game_types.h"
#include "game/host/pelvanto_adapter.h"
#include "game/level/autopilot.h"
#include "game/progress/progress.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/clip_catalog.h"
#include "platform/audio/components.h"
#include "platform/camera/cameras.h"
#include "platform/content/content.h"
#include "platform/core/class_state.h"
#include "platform/core/runtime.h"
#include "platform/core/time.h"
#include "platform/host/host.h"
#include "platform/physics/physics.h"
#include "platform/render/sprite.h"
#include "platform/store/store.h"
#include "platform/ui/ui_system.h"
#include "step_probe.h"

namespace bench {

/// Everything a level needs, built in order; the runtime goes first when it ends. Throws when the
/// generated art is missing.
class GameProcess {
 public:
  explicit GameProcess(const std::string& name)
      : dir_(Fresh(std::filesystem::temp_directory_path() / name)),
        store_(dir_ / "save.db"),
        content(std::string(SCRAPDRIVE_CONTENT_DIR)),
        physics(platform::ParsePhysicsSettings(content.project().physics)),
        ui_(nullptr, 1280, 720),
        audio_(platform::MakeAudioBackend(true)),
        audioService_(audio_),
        probe(physics) {
    game::ConfigureProgress(content.project().settings);
    game::SetHost(&calls_);
    platform::Time::fixedStep = content.project().fixedStep;
    runtime.SetSceneSource(&content);
    runtime.AddSubsystem(&physics);
    runtime.AddSubsystem(&probe);
    runtime.AddSubsystem(&ui_);
    runtime.AddSubsystem(&cameras_);
    runtime.AddSubsystem(&audioService_);
    runtime.AddSubsystem(&pilot_);
  }

 private:
  // Runs first: a clean save, the game's types, the generated art and sound.
  static std::filesystem::path Fresh(const std::filesystem::path& dir) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    platform::ClassState::ResetAll();
    return dir;
  }
  struct Assets {
    explicit Assets(platform::Store& store) {
      game::SetPrefs(&store);
      game::RegisterGameTypes();
      if (!sprites.LoadFolder(std::string(SCRAPDRIVE_GENERATED_DIR) + "/art"))
        throw std::runtime_error("generated art missing");
      platform::ClipCatalog::Load(std::filesystem::path(SCRAPDRIVE_GENERATED_DIR) / "sound");
    }
    platform::SpriteCatalog sprites;
  };

  std::filesystem::path dir_;
  platform::Store store_;
  Assets assets_{store_};

 public:
  platform::ContentLibrary content;
  platform::PhysicsWorld physics;

 private:
  platform::NoneHost none_;
  platform::HostCallLog calls_{none_};
  platform::UiSystem ui_;
  platform::CameraSystem cameras_;
  platform::AudioSystem audio_;
  platform::AudioService audioService_;
  game::Autopilot pilot_;

 public:
  StepProbe probe;
  platform::Runtime runtime;
};

}  // namespace bench
