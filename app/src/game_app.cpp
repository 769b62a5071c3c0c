#include "app/src/game_app.h"

#include <SDL2/SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <stdexcept>
#include <thread>
#include <variant>
#include <vector>

#include "app/src/debug_overlay.h"
#include "app/src/drives.h"
#include "app/src/ghost.h"
#include "app/src/replay_session.h"
#include "app/src/run_summary.h"
#include "app/src/scene_stats.h"
#include "game/audio/sounds_manager.h"
#include "game/common/prefs.h"
#include "game/enemies/weapon_types.h"
#include "game/game_types.h"
#include "game/host/pelvanto_adapter.h"
#include "game/level/autopilot.h"
#include "game/level/level_report.h"
#include "game/level/level_types.h"
#include "game/progress/progress.h"
#include "game/settings/settings.h"
#include "game/startup/language.h"
#include "game/startup/startup.h"
#include "game/vehicle/armor.h"
#include "game/vehicle/car.h"
#include "game/world/world_types.h"
#include "platform/audio/clip_catalog.h"
#include "platform/audio/components.h"
#include "platform/camera/cameras.h"
#include "platform/content/content.h"
#include "platform/core/class_state.h"
#include "platform/core/device.h"
#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/runtime.h"
#include "platform/core/script.h"
#include "platform/core/time.h"
#include "platform/core/types.h"
#include "platform/host/host.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/render/sprite.h"
#include "platform/render/text.h"
#include "platform/store/store.h"
#include "platform/ui/gamepads.h"
#include "platform/ui/ui_system.h"

namespace app {
namespace {

using platform::Json;

/// The installed game's data folder, found from the executable's own place: <prefix>/bin/scrapdrive
/// reads <prefix>/share/scrapdrive. Empty when the executable does not sit in such a tree (a build
/// folder), or its place cannot be read.
std::filesystem::path InstalledDataDir() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return {};
  const std::filesystem::path data = exe.parent_path().parent_path() / "share" / "scrapdrive";
  return std::filesystem::is_directory(data / "content", ec) ? data : std::filesystem::path();
}

/// The content: SCRAPDRIVE_CONTENT if set, else the installed game's, else the source tree's.
std::string DefaultContentDir() {
  if (const char* env = std::getenv("SCRAPDRIVE_CONTENT"); env && *env) return env;
  if (auto data = InstalledDataDir(); !data.empty()) return (data / "content").string();
  return SCRAPDRIVE_CONTENT_DIR;
}

/// Where the generated art and sound are: SCRAPDRIVE_GENERATED if set, else the installed game's,
/// else the build's own folder.
std::filesystem::path GeneratedDir() {
  if (const char* env = std::getenv("SCRAPDRIVE_GENERATED"); env && *env) return env;
  if (auto data = InstalledDataDir(); !data.empty()) return data / "generated";
  return SCRAPDRIVE_GENERATED_DIR;
}

// SIGTERM or SIGINT asks the frame loop to stop; the normal way out then saves the progress. The loop
// looks between frames only, so the signal also sets an alarm: a process still running a second later
// (a frame that does not end) leaves at once, keeping the progress saved last.
volatile std::sig_atomic_t g_stopSignal = 0;
constexpr unsigned kStopGraceSeconds = 1;

extern "C" void OnStopSignal(int signal) {
  g_stopSignal = signal;
  alarm(kStopGraceSeconds);
}

extern "C" void OnStopOverdue(int) {
  static const char kLine[] = "scrapdrive: stopped in the middle of a frame\n";
  [[maybe_unused]] ssize_t written = write(STDERR_FILENO, kLine, sizeof kLine - 1);
  _exit(128 + (g_stopSignal ? g_stopSignal : SIGTERM));
}

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  struct sigaction overdue {};
  overdue.sa_handler = OnStopOverdue;
  sigemptyset(&overdue.sa_mask);
  sigaction(SIGALRM, &overdue, nullptr);
}

// Keys pressed with the `key` action are released at the next frame.
std::vector<platform::Key> g_releaseNextFrame;

platform::Key ParseKey(const std::string& name) {
  auto key = platform::KeyFromName(name);
  if (!key) throw std::invalid_argument("unknown key \"" + name + "\"");
  return *key;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  std::size_t i = static_cast<std::size_t>(std::ceil(p * static_cast<double>(v.size()))) - 1;
  return v[std::min(i, v.size() - 1)];
}

/// Delivers what the host activity sent, at the start of each frame, on the main thread.
/// A replay delivers the recorded messages instead; a recording notes each one.
class HostMessages : public platform::Subsystem {
 public:
  HostMessages(platform::HostInbox& inbox, ReplaySession& session) : inbox_(inbox), session_(session) {}
  void OnFrameStart() override {
    if (session_.replaying()) {
      for (auto& m : session_.TakeHostMessages()) platform::Deliver(m.object, m.operation, m.argument);
      return;
    }
    for (auto& m : inbox_.Drain()) {
      session_.Note(RecordedInput::Message(RecordedInput::Kind::Host, m.objectName, m.operation, m.argument));
      platform::Deliver(m.objectName, m.operation, m.argument);
    }
  }

 private:
  platform::HostInbox& inbox_;
  ReplaySession& session_;
};

// The session whose scripted calls are recorded (the `call` action is registered once per run).
ReplaySession* g_session = nullptr;

/// Where a replay keeps its progress: a private store filled from the recording, removed at the end,
/// so a replay never touches the player's own.
std::filesystem::path ReplayStorePath() {
  return std::filesystem::temp_directory_path() / ("scrapdrive-replay-" + std::to_string(::getpid()) + ".db");
}

/// The settings that decide what an input does: the keys of each action and the on-screen pedals'
/// size and side (a finger's press lands on the pedal laid out there).
Json ControlsJson(const game::Settings& s) {
  Json all = s.ToJson();
  return {{"keys", all["keys"]}, {"pedalSize", all["pedalSize"]}, {"leftHanded", all["leftHanded"]}};
}

}  // namespace

void RegisterHostScriptAction(platform::HostInbox& inbox) {
  platform::InputScript::RegisterAction("host", 2, 3, [&inbox](const platform::ScriptLine& l) {
    inbox.Post({l.words[0], l.words[1], l.words.size() > 2 ? l.words[2] : ""});
  });
}

void RegisterCoreScriptActions() {
  using platform::InputScript;
  using platform::ScriptLine;
  InputScript::RegisterAction(
      "key-down", 1, 1, [](const ScriptLine& l) { platform::Keyboard::QueueDown(ParseKey(l.words[0])); });
  InputScript::RegisterAction("key-up", 1, 1,
                              [](const ScriptLine& l) { platform::Keyboard::QueueUp(ParseKey(l.words[0])); });
  InputScript::RegisterAction("key", 1, 1, [](const ScriptLine& l) {
    platform::Key k = ParseKey(l.words[0]);
    platform::Keyboard::QueueDown(k);
    g_releaseNextFrame.push_back(k);
  });
  InputScript::RegisterAction("call", 2, 3, [](const ScriptLine& l) {
    platform::SceneObject* target = platform::FindByReference(l.words[0]);
    if (!target)
      throw std::invalid_argument("no active object \"" + l.words[0] + "\" in scene \"" +
                                  platform::ActiveSceneName() + "\"");
    std::string argument = l.words.size() > 2 ? l.words[2] : "";
    int n = platform::InvokeOnObject(*target, l.words[1], argument);
    if (n == 0) throw std::invalid_argument("\"" + l.words[0] + "\" has no operation \"" + l.words[1] + "\"");
    if (g_session)
      g_session->Note(RecordedInput::Message(RecordedInput::Kind::Call, l.words[0], l.words[1], argument));
  });
}

int Run(const Options& options) {
  auto wallStart = std::chrono::steady_clock::now();
  g_stopSignal = 0;
  CatchStopSignals();
  std::vector<std::string> logLines;
  int reportSink =
      platform::Log::AddSink([&](platform::LogLevel, std::string_view line) { logLines.emplace_back(line); });
  int errSink = platform::Log::AddSink([](platform::LogLevel level, std::string_view line) {
    if (level != platform::LogLevel::Info) std::cerr << platform::LogLevelName(level) << ": " << line << "\n";
  });
  struct SinkGuard {
    int a, b;
    ~SinkGuard() {
      platform::Log::RemoveSink(a);
      platform::Log::RemoveSink(b);
    }
  } sinkGuard{reportSink, errSink};

  auto fail = [](const std::string& line) {
    std::cerr << "scrapdrive: " << line << "\n";
    return 2;
  };

  // ---- content and assets ----
  game::RegisterGameTypes();
  // An installed game brings its own copy of the fonts; a build reads the system's through fontconfig.
  if (auto data = InstalledDataDir(); !data.empty()) platform::SetFontDirectory((data / "fonts").string());
  platform::SpriteCatalog sprites;
  try {
    platform::ClipCatalog::Clear();
    platform::ClipCatalog::Load(GeneratedDir() / "sound");
  } catch (const std::runtime_error& e) {
    return fail(e.what());
  }
  if (std::string error; !sprites.LoadFolder((GeneratedDir() / "art").string(), &error)) return fail(error);

  std::unique_ptr<platform::ContentLibrary> content;
  platform::PhysicsSettings physicsSettings;
  try {
    content = std::make_unique<platform::ContentLibrary>(options.content.empty() ? DefaultContentDir()
                                                                                 : options.content);
    physicsSettings = platform::ParsePhysicsSettings(content->project().physics);
  } catch (const platform::ContentError& e) {
    return fail(e.what());
  } catch (const std::invalid_argument& e) {
    return fail((content ? content->root().string() + "/project.json: /physics: " : std::string()) +
                e.what());
  }
  const auto& scenes = content->buildList();
  if (options.listScenes) {
    for (auto& s : scenes) std::cout << s << "\n";
    return 0;
  }
  // ---- a recording to play, or one to make ----
  ReplaySession session;
  g_session = &session;
  struct SessionGuard {
    ~SessionGuard() { g_session = nullptr; }
  } sessionGuard;
  // Every level drive is recorded, so the content's hash is always needed.
  const std::uint64_t contentHash = ContentHash({content->root(), GeneratedDir() / "art"});
  if (!options.replay.empty()) {
    try {
      Recording rec = ReadRecording(options.replay);
      if (rec.version != SCRAPDRIVE_VERSION)
        return fail(options.replay + ": recorded by scrapdrive " + rec.version +
                    ", this is " SCRAPDRIVE_VERSION);
      if (rec.contentHash != contentHash)
        return fail(options.replay + ": recorded on other content (the game's content or art changed since)");
      session.StartReplay(std::move(rec));
    } catch (const RecordingError& e) {
      return fail(e.what());
    }
  }
  const bool replaying = session.replaying();
  std::string startScene = replaying               ? session.data().scene
                           : options.scene.empty() ? scenes.front()
                                                   : options.scene;
  if (std::find(scenes.begin(), scenes.end(), startScene) == scenes.end()) {
    std::string known;
    for (auto& s : scenes) known += (known.empty() ? "" : ", ") + s;
    return fail("unknown scene \"" + startScene + "\" (scenes: " + known + ")");
  }

  // ---- saved progress and the host activity ----
  std::filesystem::path replayStore = replaying ? ReplayStorePath() : std::filesystem::path();
  auto removeReplayStore = [](const std::filesystem::path& path) {
    std::error_code ec;
    if (!path.empty())
      for (const char* suffix : {"", "-wal", "-shm", "-journal", ".lock"})
        std::filesystem::remove(path.string() + suffix, ec);
  };
  removeReplayStore(replayStore);  // a stale file of an earlier replay with this pid
  struct ReplayStoreGuard {        // declared before the store: runs after it has closed
    std::function<void()> remove;
    ~ReplayStoreGuard() { remove(); }
  } replayStoreGuard{[&] { removeReplayStore(replayStore); }};
  std::unique_ptr<platform::Store> store;
  try {
    store = std::make_unique<platform::Store>(replaying              ? replayStore
                                              : options.save.empty() ? platform::DefaultStorePath()
                                                                     : std::filesystem::path(options.save),
                                              game::CheckStoredValue);
    if (replaying) {
      for (auto& [key, value] : session.data().store) {
        if (auto* i = std::get_if<int>(&value))
          store->SetInt(key, *i);
        else
          store->SetString(key, std::get<std::string>(value));
      }
      store->Save();
    }
  } catch (const platform::StoreError& e) {
    // A refused start (another instance, a read-only or full disk). Started from the desktop menu
    // there is no terminal to read the line in: a window says it too, where one can be shown.
    if (!options.headless && !::isatty(STDERR_FILENO))
      SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Scrapdrive cannot start", e.what(), nullptr);
    return fail(e.what());
  }
  platform::HostInbox inbox;
  std::unique_ptr<platform::HostActivity> hostActivity;
  try {
    // A replay answers host calls the way the recorded kind of host did, without reaching one.
    std::string hostSpec = options.host;
    if (replaying) hostSpec = session.data().host == "log" ? "log:/dev/null" : "none";
    hostActivity = platform::MakeHost(hostSpec, inbox);
  } catch (const platform::HostError& e) {
    return fail(e.what());
  }
  platform::HostCallLog host(*hostActivity);

  platform::InputScript script;
  platform::InputScript::ClearActions();
  RegisterCoreScriptActions();
  RegisterHostScriptAction(inbox);

  platform::ClassState::ResetAll();
  try {
    game::ConfigureProgress(content->project().settings);
    game::ConfigureStartup(content->project().settings);
  } catch (const platform::ContentError& e) {
    return fail(e.what());
  }
  game::SetPrefs(store.get());
  game::SetHost(&host);

  // ---- the player's settings: the file of a windowed run, or the one given. A replay plays with the
  // recorded controls (what each key does, the pedals' size and side) and the defaults for the rest ----
  std::filesystem::path settingsPath;
  if (!options.settings.empty())
    settingsPath = options.settings;
  else if (!options.headless && !replaying)
    settingsPath = game::DefaultSettingsPath();
  game::Settings playerSettings;
  if (!settingsPath.empty() && !replaying) {
    std::string message;
    playerSettings = game::LoadSettings(settingsPath, &message);
    if (!message.empty()) platform::Log::Warning(message);
  }
  if (replaying && !session.data().controls.empty()) {
    try {
      playerSettings = game::Settings::FromJson(Json::parse(session.data().controls));
    } catch (const std::exception& e) {
      return fail(options.replay + ": damaged (its controls: " + e.what() + ")");
    }
  }
  struct GameServicesGuard {
    ~GameServicesGuard() {
      game::SetPrefs(nullptr);
      game::SetHost(nullptr);
    }
  } gameServicesGuard;

  std::uint64_t seed = replaying      ? session.data().seed
                       : options.seed ? *options.seed
                                      : (options.headless ? 1 : std::random_device{}());
  platform::Random::Seed(seed);

  // ---- subsystems, in frame order; they outlive the runtime, whose objects reach them while the
  // last scene is torn down ----
  HostMessages hostMessages(inbox, session);
  platform::RendererSettings renderSettings;
  renderSettings.width = replaying ? session.data().width : options.width;
  renderSettings.height = replaying ? session.data().height : options.height;
  renderSettings.headless = options.headless;
  renderSettings.window.fullscreen = playerSettings.fullscreen;
  renderSettings.window.vsync = playerSettings.vsync;
  // Without a window (headless, or no display to open one on) and no screenshot to take, nothing is
  // ever rasterized.
  renderSettings.nullBackend = options.screenshot.empty();
  std::unique_ptr<platform::Renderer> renderer;
  try {
    renderer = std::make_unique<platform::Renderer>(renderSettings);
  } catch (const std::exception& e) {
    return fail(std::string(e.what()) + " (try --headless)");
  }
  // No display: the renderer has said so once; the game runs on without a window, at the pace of the
  // clock, until its time is up or a signal ends it.
  // A replay in a window keeps the recorded view size frame by frame, whatever the window system
  // makes of the window and however late it answers a resize; the window shows the view scaled.
  if (replaying && renderer->window()) renderer->FixViewSize(session.data().width, session.data().height);
  platform::PhysicsWorld physics(physicsSettings);
  platform::UiSystem ui(renderer.get(), renderer->width(), renderer->height());
  platform::CameraSystem cameras([&renderer] {
    const platform::Vec2 port = platform::GameViewport(renderer->width(), renderer->height()).size();
    return port.y > 0 ? port.x / port.y : 16.0f / 9.0f;
  });
  // No sound device headless or muted: the silent backend keeps the same timing.
  platform::AudioSystem audio(platform::MakeAudioBackend(options.mute || options.headless));
  platform::AudioService audioService(audio);
  game::AutopilotSettings pilotSettings;
  pilotSettings.tilt = options.autopilotTilt;
  game::Autopilot autopilot(pilotSettings);
  // Drives are kept beside the save; a replay keeps none and shows the ghosts the recording carries.
  GhostRace ghost(DrivesFolder(store->Path()),
                  replaying ? session.data().ghostsShown : options.ghosts.value_or(playerSettings.ghosts));
  if (replaying) ghost.UseRecorded(session.data().ghosts);
  PhysicsDebugOverlay debugOverlay(physics);
  debugOverlay.enabled = options.debugDraw;
  // The UI draws itself over the world and hears the window's events itself; a replay plays the
  // recorded input and takes none from the window.
  ui.SetLiveInput(!replaying);
  renderer->AddOverlay(&debugOverlay);
  // Gamepads in a window (a replay takes no live input; headless runs have none).
  std::unique_ptr<platform::Gamepads> gamepads;
  if (!options.headless && !replaying) gamepads = std::make_unique<platform::Gamepads>();
  renderer->AddEventListener([&](const SDL_Event& e) {
    if (gamepads) gamepads->HandleSdlEvent(e);
    // Sound is muted while the window is hidden (minimized, or unmapped by the window system).
    if (e.type == SDL_WINDOWEVENT) {
      if (e.window.event == SDL_WINDOWEVENT_HIDDEN || e.window.event == SDL_WINDOWEVENT_MINIMIZED)
        audio.SetMuted(true);
      else if (e.window.event == SDL_WINDOWEVENT_SHOWN || e.window.event == SDL_WINDOWEVENT_RESTORED)
        audio.SetMuted(false);
    }
    if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F3 && !e.key.repeat)
      debugOverlay.enabled = !debugOverlay.enabled;
    // F11 and Alt+Enter switch the window (the window backend has done it by now); the setting
    // follows, so the settings screen and the next start agree with what the player sees.
    if (platform::WindowBackend* w = renderer->window();
        w && e.type == SDL_KEYDOWN && w->fullscreen() != game::GameSettings::Get().fullscreen) {
      game::Settings s = game::GameSettings::Get();
      s.fullscreen = w->fullscreen();
      game::GameSettings::Set(s);
    }
  });
  ui.SetWorldPicker([&physics](platform::Vec2 world) -> platform::SceneObject* {
    auto hits = physics.OverlapBox(world, {0.02f, 0.02f}, 0, 0xFFFFFFFFu);
    return hits.empty() ? nullptr : &hits.front()->object();
  });
  ui.RegisterInputActions();
  if (replaying) {
    platform::Device::SetLanguageCode(session.data().lang);
  } else if (!options.lang.empty()) {
    platform::Device::SetLanguageCode(options.lang);
  } else if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
    if (locales[0].language) platform::Device::SetLanguageCode(locales[0].language);
    SDL_free(locales);
  }
  const std::string systemLanguage = platform::Device::languageCode;
  // Applying settings: at start and after every change on the settings screen. --lang and --ghosts
  // win over the settings; a replay keeps what the recorded run had.
  game::GameSettings::Configure(
      replaying ? std::filesystem::path() : settingsPath, [&](const game::Settings& s) {
        audio.SetCategoryGain(platform::SoundCategory::Effects, s.effectsVolume);
        audio.SetCategoryGain(platform::SoundCategory::Engine, s.engineVolume);
        if (platform::WindowBackend* w = renderer->window()) {
          w->SetFullscreen(s.fullscreen);
          w->SetVsync(s.vsync);
        }
        if (replaying) return;
        if (options.lang.empty()) {
          platform::Device::SetLanguageCode(s.language == "system" ? systemLanguage : s.language);
          if (platform::Device::language != platform::SystemLanguage::Other)
            game::Language::rus = platform::Device::language == platform::SystemLanguage::Russian;
        }
        if (!options.ghosts) ghost.SetShow(s.ghosts);
      });
  struct SettingsGuard {  // the applier above reaches this run's subsystems
    ~SettingsGuard() { game::GameSettings::Configure({}, {}); }
  } settingsGuard;
  game::GameSettings::Use(playerSettings);
  if (!options.headless) platform::Device::openUrl = [](const std::string& url) { SDL_OpenURL(url.c_str()); };
  // `resize W H` in a script: the window (or the offscreen view) becomes W x H pixels.
  platform::InputScript::RegisterAction("resize", 2, 2, [&renderer](const platform::ScriptLine& l) {
    auto size = [](const std::string& word) {
      try {
        std::size_t used = 0;
        int v = std::stoi(word, &used);
        if (used == word.size() && v >= 64 && v <= 16384) return v;
      } catch (const std::exception&) {
      }
      throw std::invalid_argument("resize \"" + word + "\": expected a size in pixels, 64 to 16384");
    };
    renderer->Resize(size(l.words[0]), size(l.words[1]));
  });
  if (!options.input.empty() && !replaying) {
    try {
      script.Load(options.input);
    } catch (const std::invalid_argument& e) {
      return fail(options.input + ": " + e.what());
    }
  }

  std::unique_ptr<SceneStats> sceneStats;
  if (!options.sceneStats.empty()) {
    try {
      sceneStats = std::make_unique<SceneStats>(options.sceneStats, physics, audio);
    } catch (const std::runtime_error& e) {
      return fail(e.what());
    }
  }

  platform::RuntimeSettings settings;
  settings.fixedStep = content->project().fixedStep;
  platform::Runtime runtime(settings);
  platform::Time::maxFrameDelta = content->project().maxFrameDelta;
  // A level drive's recording starts where its level loaded: the run's state then comes back.
  if (replaying && session.data().midRun) {
    try {
      RestoreMidRun(*session.data().midRun, runtime);
    } catch (const RecordingError& e) {
      return fail(options.replay + ": " + e.what());
    }
  }
  runtime.SetSceneSource(content.get());
  runtime.AddSubsystem(&hostMessages);
  runtime.AddSubsystem(renderer.get());
  runtime.AddSubsystem(&physics);
  runtime.AddSubsystem(&ui);
  if (options.autopilot && !replaying)
    runtime.AddSubsystem(&autopilot);  // presses pedals through the UI, like a finger
  runtime.AddSubsystem(&ghost);
  runtime.AddSubsystem(&cameras);
  runtime.AddSubsystem(&audioService);
  // What every recording of this run starts from, as of now.
  auto recordingStart = [&] {
    Recording start;
    start.version = SCRAPDRIVE_VERSION;
    start.contentHash = contentHash;
    start.seed = seed;
    start.lang = platform::Device::languageCode;
    start.host = options.host.substr(0, options.host.find(':'));
    start.width = renderer->width();
    start.height = renderer->height();
    start.controls = ControlsJson(game::GameSettings::Get()).dump();
    for (auto& [key, value] : store->Entries()) start.store[key] = value;
    start.ghostsShown = ghost.show();
    return start;
  };
  DriveKeeper drives(session, ghost, DrivesFolder(store->Path()), recordingStart);
  if (!replaying) {
    runtime.AddSubsystem(&drives);  // after the ghost, whose best drive it reads
    session.Capture(ui);
    if (platform::WindowBackend* window = renderer->window())
      window->events.onResize = [&session](int w, int h) { session.NoteView(w, h); };
  }
  if (sceneStats) runtime.AddSubsystem(sceneStats.get());  // last: sees each frame's end state

  if (!options.record.empty()) {
    Recording start = recordingStart();
    start.scene = startScene;
    session.StartRecording(std::move(start));
  }

  std::vector<double> frameMs;
  long long frames = 0;
  int status = 0;
  std::string failure;
  try {
    runtime.LoadSceneNow(startScene);
    long long frameLimit = options.frames;
    double secondsLimit = options.seconds;
    if (options.headless && frameLimit < 0 && secondsLimit < 0) secondsLimit = kDefaultHeadlessSeconds;
    if (replaying) secondsLimit = -1, frameLimit = session.data().frameCount();
    if (secondsLimit >= 0) {
      long long bySeconds = static_cast<long long>(std::ceil(secondsLimit / options.frameDt - 1e-9));
      frameLimit = frameLimit < 0 ? bySeconds : std::min(frameLimit, bySeconds);
    }
    double elapsed = 0;
    auto last = std::chrono::steady_clock::now();
    while (frameLimit < 0 || frames < frameLimit) {
      if (renderer->window() && renderer->window()->quitRequested()) break;
      if (g_stopSignal) {
        alarm(0);  // the frame ended in time: the normal way out saves
        platform::Log::Info(std::string("stopped by ") + (g_stopSignal == SIGINT ? "SIGINT" : "SIGTERM") +
                            "; saving and exiting");
        break;
      }
      for (platform::Key k : g_releaseNextFrame) platform::Keyboard::QueueUp(k);
      g_releaseNextFrame.clear();
      script.RunDue(elapsed);
      float dt = static_cast<float>(options.frameDt);
      if (replaying) {
        dt = session.BeforeFrame(dt, renderer->width(), renderer->height(), true);
        if (auto size = session.TakeResize()) renderer->FixViewSize(size->first, size->second);
        if (!options.headless) {  // a window shows the replay at the recorded pace
          auto target = last + std::chrono::duration<double>(dt);
          if (target > std::chrono::steady_clock::now()) std::this_thread::sleep_until(target);
          last = std::chrono::steady_clock::now();
        }
      } else if (!options.headless) {
        // Real time; vsync paces the window, the sleep only guards against a display without it.
        auto target = last + std::chrono::duration<double>(options.frameDt * 0.5);
        if (target > std::chrono::steady_clock::now()) std::this_thread::sleep_until(target);
        auto now = std::chrono::steady_clock::now();
        dt = static_cast<float>(std::chrono::duration<double>(now - last).count());
        last = now;
      } else if (options.realTime) {
        // Headless at the pace of the wall clock; a late frame is not made up, so game time never runs
        // ahead of real time.
        auto target = last + std::chrono::duration<double>(options.frameDt);
        if (target > std::chrono::steady_clock::now()) std::this_thread::sleep_until(target);
        last = std::chrono::steady_clock::now();
      }
      if (!replaying) {
        platform::Device::focused = !renderer->window() || renderer->window()->focused();
        session.BeforeFrame(dt, renderer->width(), renderer->height(), platform::Device::focused);
      }
      auto t0 = std::chrono::steady_clock::now();
      runtime.Frame(dt);
      frameMs.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
      session.AfterFrame(dt);
      ++frames;
      elapsed += dt;
    }
  } catch (const platform::ContentError& e) {
    failure = e.what();
  } catch (const std::invalid_argument& e) {
    failure = (options.input.empty() ? std::string() : options.input + ": ") + e.what();
  }
  if (!failure.empty()) status = fail(failure);
  if (sceneStats) sceneStats->Finish();
  if (!options.screenshot.empty() && status == 0 && !renderer->Screenshot(options.screenshot))
    status = fail("cannot write the screenshot " + options.screenshot);
  drives.Close();  // the run ends inside a level: that drive is kept too
  if (session.recording()) {
    try {
      session.SetGhosts(ghost.show(), ghost.tracksRead());
      session.Write(options.record);
    } catch (const RecordingError& e) {
      if (status == 0) status = fail(e.what());
    }
  }
  try {
    store->Save();  // a clean exit keeps every write
  } catch (const platform::StoreError& e) {
    logLines.emplace_back(e.what());  // said once: in the report and on stderr
    int saveStatus = fail(e.what());
    if (status == 0) status = saveStatus;
  }

  if (!options.report.empty() || options.summary) {
    Json report;
    report["scene"] = runtime.scene().name();
    report["frames"] = frames;
    report["gameTime"] = platform::Time::now;
    report["realTime"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    report["time"] = {{"scale", platform::Time::scale}, {"fixedStep", platform::Time::fixedStep}};
    report["seed"] = seed;
    report["store"] = platform::StoreToJson(*store);
    report["host"] = host.ToJson();
    report["log"] = logLines;
    report["buttons"] = ui.ListClickable();
    report["texts"] = ui.ListTexts();
    if (platform::Camera* cam = platform::Camera::main()) {
      const platform::Vec3 p = cam->transform().position();
      report["camera"] = {{"x", p.x}, {"y", p.y}, {"orthographicSize", cam->orthographicSize}};
    }
    if (Json car = game::DumpCar(); !car.is_null()) report["car"] = car;
    if (Json level = game::DumpLevel(); !level.is_null()) {
      report["level"] = level;
      report["world"] = game::DumpWorld();
      report["world"].update(game::DumpShooting());  // zombiesAlive, screams, bulletsActive
      report["world"]["armorPlates"] = game::DumpArmorPlates();
    }
    if (Json g = ghost.Dump(); !g.is_null()) report["ghost"] = g;
    Json perf = physics.PerfReport();
    perf["frameMs"] = {{"median", Percentile(frameMs, 0.5)}, {"p99", Percentile(frameMs, 0.99)}};
    report["perf"] = perf;
    if (!options.report.empty()) {
      std::ofstream out(options.report);
      if (!out) return fail("cannot write the report to " + options.report);
      // Stored strings and host arguments need not be valid UTF-8.
      out << report.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
    }
    if (options.summary) std::cout << RunSummary(report) << std::flush;
  }
  return status;
}

}  // namespace app
