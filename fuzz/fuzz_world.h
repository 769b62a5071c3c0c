#pragma once
// The game as the app wires it, set up once per fuzzing process: the shipped content, the generated art
// and sound, a saved game in a private temporary folder, the physics world, UI, cameras and silent
// sound. Fuzz targets feed it one input at a time.

#include <filesystem>
#include <memory>
#include <string>

#include "platform/audio/audio_system.h"
#include "platform/audio/components.h"
#include "platform/camera/cameras.h"
#include "platform/content/content.h"
#include "platform/core/runtime.h"
#include "platform/host/host.h"
#include "platform/physics/physics.h"
#include "platform/render/sprite.h"
#include "platform/store/store.h"
#include "platform/ui/ui_system.h"

namespace fuzz {

/// A scene source that serves one scene from JSON handed to it, "Fuzz", an empty scene "Blank", and
/// the shipped scenes by name.
class FuzzSceneSource : public platform::SceneSource {
 public:
  explicit FuzzSceneSource(platform::ContentLibrary& content);
  const std::vector<std::string>& buildList() const override;
  void Build(const std::string& name, platform::Scene& scene) override;

  platform::Json doc;
  bool tiled = false;  // "Fuzz" is a Tiled map, not a JSON scene

 private:
  platform::ContentLibrary& content_;
  std::vector<std::string> scenes_;
};

struct World {
  std::filesystem::path dir;  // private temporary folder
  platform::SpriteCatalog sprites;
  std::unique_ptr<platform::ContentLibrary> content;
  std::unique_ptr<FuzzSceneSource> source;
  std::unique_ptr<platform::Store> store;
  platform::NoneHost none;
  std::unique_ptr<platform::HostCallLog> host;
  platform::HostInbox inbox;
  std::unique_ptr<platform::PhysicsWorld> physics;
  std::unique_ptr<platform::UiSystem> ui;
  std::unique_ptr<platform::CameraSystem> cameras;
  std::unique_ptr<platform::AudioSystem> audio;
  std::unique_ptr<platform::AudioService> audioService;
  std::unique_ptr<platform::Runtime> runtime;

  /// Loads a scene now; a scene that fails to build leaves "Blank" loaded instead. False on failure.
  bool Load(const std::string& scene);
  /// Runs `n` frames of 1/60 s; a content or argument error ends them (the app would stop there).
  void Frames(int n);
};

/// The one world of this process, built at first use. Log lines are dropped.
World& TheWorld();

/// A fresh private temporary folder.
std::filesystem::path MakeTempDir(const char* tag);

}  // namespace fuzz
