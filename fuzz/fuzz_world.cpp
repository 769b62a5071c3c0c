/*
 * Builds one game world per process and gives fuzz targets two ways to drive it: load a scene or
 * run frames. A load goes through the runtime to the scene source, which picks between the
 * document handed to it, an empty scene and the shipped ones. Content and argument errors fall
 * back to the empty scene, so the next input still finds one loaded. The world is not rebuilt
 * between inputs, so state can carry over.
 */
#include "fuzz/fuzz_world.h"

#include <cstdlib>
#include <stdexcept>

#include "app/src/game_app.h"
#include "game/common/prefs.h"
#include "game/game_types.h"
#include "game/host/pelvanto_adapter.h"
#include "game/progress/progress.h"
#include "game/startup/startup.h"
#include "platform/audio/clip_catalog.h"
#include "platform/core/class_state.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/script.h"
#include "platform/core/time.h"

namespace fuzz {

FuzzSceneSource::FuzzSceneSource(platform::ContentLibrary& content) : content_(content) {
  scenes_ = content.buildList();
  // Added to this copy only: a target that picks from the content library's own list gets neither
  // name.
  scenes_.push_back("Fuzz");
  scenes_.push_back("Blank");
}

const std::vector<std::string>& FuzzSceneSource::buildList() const { return scenes_; }

void FuzzSceneSource::Build(const std::string& name, platform::Scene& scene) {
  if (name == "Fuzz")
    return tiled ? content_.BuildFromTiled(doc, "fuzz.tmj", scene)
                 : content_.BuildFromJson(doc, "fuzz.json", scene);
  // Built from a literal rather than from `doc`, so the fallback does not depend on the input.
  if (name == "Blank")
    return content_.BuildFromJson(platform::Json{{"objects", platform::Json::array()}}, "blank.json", scene);
  content_.Build(name, scene);
}

std::filesystem::path MakeTempDir(const char* tag) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / (std::string("scrapdrive-fuzz-") + tag + "-XXXXXX")).string();
  // mkdtemp overwrites the six X's in place, so `pattern` must be writable and afterwards holds
  // the real path.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  return pattern;
}

bool World::Load(const std::string& scene) {
  try {
    runtime->LoadSceneNow(scene);
    return true;
  } catch (const platform::ContentError&) {
  } catch (const std::invalid_argument&) {
  }
  // Outside the try, so an error from the fallback itself reaches the caller.
  runtime->LoadSceneNow("Blank");
  return false;
}

void World::Frames(int n) {
  try {
    for (int i = 0; i < n; ++i) {
      // Inside the try as well: an error raised by a message skips the remaining frames, just as
      // one from the frame does.
      for (auto& m : inbox.Drain()) platform::Deliver(m.objectName, m.operation, m.argument);
      runtime->Frame(1.0f / 60.0f);
    }
  } catch (const platform::ContentError&) {
    Load("Blank");
  } catch (const std::invalid_argument&) {
    Load("Blank");
  }
}

World& TheWorld() {
  // Never deleted, so no destructors run at exit while the runtime still holds raw pointers to its
  // subsystems.
  static World* world = [] {
    auto* w = new World;
    platform::Log::AddSink([](platform::LogLevel, std::string_view) {});
    w->dir = MakeTempDir("world");
    game::RegisterGameTypes();
    const char* generated = std::getenv("SCRAPDRIVE_GENERATED");
    std::filesystem::path gen = generated && *generated ? generated : SCRAPDRIVE_GENERATED_DIR;
    w->sprites.LoadFolder((gen / "art").string());
    platform::ClipCatalog::Clear();
    platform::ClipCatalog::Load(gen / "sound");
    w->content = std::make_unique<platform::ContentLibrary>(SCRAPDRIVE_CONTENT_DIR);
    w->source = std::make_unique<FuzzSceneSource>(*w->content);
    w->store = std::make_unique<platform::Store>(w->dir / "save.db");
    w->host = std::make_unique<platform::HostCallLog>(w->none);
    platform::ClassState::ResetAll();
    game::ConfigureProgress(w->content->project().settings);
    game::ConfigureStartup(w->content->project().settings);
    game::SetPrefs(w->store.get());
    game::SetHost(w->host.get());
    platform::Random::Seed(1);
    w->physics = std::make_unique<platform::PhysicsWorld>(
        platform::ParsePhysicsSettings(w->content->project().physics));
    w->ui = std::make_unique<platform::UiSystem>(nullptr, 1280, 720);
    w->cameras = std::make_unique<platform::CameraSystem>();
    w->audio = std::make_unique<platform::AudioSystem>(platform::MakeAudioBackend(true));
    w->audioService = std::make_unique<platform::AudioService>(*w->audio);
    // Must precede the registrations below, or it would drop them.
    platform::InputScript::ClearActions();
    app::RegisterCoreScriptActions();
    app::RegisterHostScriptAction(w->inbox);
    w->ui->RegisterInputActions();
    platform::RuntimeSettings settings;
    settings.fixedStep = w->content->project().fixedStep;
    w->runtime = std::make_unique<platform::Runtime>(settings);
    platform::Time::maxFrameDelta = w->content->project().maxFrameDelta;
    w->runtime->SetSceneSource(w->source.get());
    w->runtime->AddSubsystem(w->physics.get());
    w->runtime->AddSubsystem(w->ui.get());
    w->runtime->AddSubsystem(w->cameras.get());
    w->runtime->AddSubsystem(w->audioService.get());
    // Needs the runtime and its source in place; calling TheWorld() here instead of using `w`
    // would re-enter the static's initialisation.
    w->Load("Blank");
    return w;
  }();
  return *world;
}

}  // namespace fuzz
