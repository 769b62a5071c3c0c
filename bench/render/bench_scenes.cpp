// The game's scenes as a player meets them, in a window and headless: resident memory over a session
// through the garage and every map twice, the time from start to the end of a scene's first frame, the
// visibility pass's share of a headless frame and the frame times of a large window on a software GL
// driver. Each measurement runs in a process of its own (this program started again with --child), so
// one's memory never counts in another's. Prints the figures with their budgets; exits 1 when one is
// missed. Starts a private Xvfb when there is no display.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/budget.h"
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
#include "platform/render/renderer.h"
#include "platform/render/sprite.h"
#include "platform/store/store.h"
#include "platform/ui/ui_system.h"
#include "tests/support/virtual_display.h"
#include "tools/artgen/image.h"

using Clock = std::chrono::steady_clock;

namespace {

const Clock::time_point g_processStart = Clock::now();

double MsSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

long long ResidentKb() {
  std::ifstream statm("/proc/self/statm");
  long long size = 0, resident = 0;
  if (!(statm >> size >> resident)) return -1;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

/// Resident KiB of the software GL driver's own program files (Mesa's DRI driver and the LLVM it
/// compiles shaders with): code a phone's GPU driver does not have.
long long DriverCodeKb() {
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool driver = false;
  long long kb = 0;
  while (std::getline(smaps, line)) {
    // A mapping's line starts "<from>-<to> <perms> ..."; its figures follow as "<Name>: <n> kB".
    const std::string first = line.substr(0, line.find(' '));
    if (!first.empty() && first.back() != ':' && first.find('-') != std::string::npos) {
      driver = line.find("libLLVM") != std::string::npos || line.find("/dri/") != std::string::npos;
    } else if (driver && line.rfind("Rss:", 0) == 0) {
      kb += std::atoll(line.c_str() + 4);
    }
  }
  return kb;
}

const std::vector<std::string> kMaps = {"Map_1", "Map_2", "Map_3", "Map_4", "Map_5", "Map_6"};

/// The game as it runs in a player's process: the shipped content and art, a fresh save, the
/// autopilot at the pedals, silent, and the renderer in a window (vsync off) or headless without
/// rasterizing.
class Game {
 public:
  Game(bool window, int w, int h)
      : dir_(Fresh()),
        store_(dir_ / "save.db"),
        content(SCRAPDRIVE_CONTENT_DIR),
        physics(platform::ParsePhysicsSettings(content.project().physics)),
        renderer(Settings(window, w, h)),
        ui_(&renderer, renderer.width(), renderer.height()),
        cameras_([this] {
          const platform::Vec2 port = platform::GameViewport(renderer.width(), renderer.height()).size();
          return port.y > 0 ? port.x / port.y : 16.0f / 9.0f;
        }),
        audio_(platform::MakeAudioBackend(true)),
        audioService_(audio_) {
    game::ConfigureProgress(content.project().settings);
    game::SetHost(&calls_);
    platform::Time::fixedStep = content.project().fixedStep;
    renderer.AddOverlay(&ui_);
    runtime.SetSceneSource(&content);
    runtime.AddSubsystem(&renderer);
    runtime.AddSubsystem(&physics);
    runtime.AddSubsystem(&ui_);
    runtime.AddSubsystem(&pilot_);
    runtime.AddSubsystem(&cameras_);
    runtime.AddSubsystem(&audioService_);
  }
  ~Game() {
    game::SetHost(nullptr);
    game::SetPrefs(nullptr);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) runtime.Frame(1.0f / 60);
  }

 private:
  static std::filesystem::path Fresh() {
    auto dir =
        std::filesystem::temp_directory_path() / ("scrapdrive_bench_scenes_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    platform::ClassState::ResetAll();
    return dir;
  }
  static platform::RendererSettings Settings(bool window, int w, int h) {
    platform::RendererSettings s;
    s.width = w;
    s.height = h;
    s.headless = !window;
    s.nullBackend = !window;
    s.window.vsync = false;
    s.window.title = "bench_scenes";
    return s;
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
  platform::Renderer renderer;

 private:
  platform::NoneHost none_;
  platform::HostCallLog calls_{none_};
  platform::UiSystem ui_;
  platform::CameraSystem cameras_;
  platform::AudioSystem audio_;
  platform::AudioService audioService_;
  game::Autopilot pilot_;

 public:
  platform::Runtime runtime;
};

// ---- the children: each prints "figure <name> <value>" lines ----

void Figure(const std::string& name, double value) { std::printf("figure %s %.3f\n", name.c_str(), value); }

/// The garage and every map, twice, each for three seconds of frames; the memory at each scene's end.
int SessionChild(bool window) {
  Game g(window, 1280, 720);
  std::vector<std::string> scenes;
  for (int lap = 0; lap < 2; ++lap) {
    scenes.push_back("Garage");
    for (auto& m : kMaps) scenes.push_back(m);
  }
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    g.runtime.LoadSceneNow(scenes[i]);
    g.Frames(180);
    Figure("rss." + std::to_string(i) + "." + scenes[i], ResidentKb() / 1024.0);
    if (window) Figure("driver." + std::to_string(i) + "." + scenes[i], DriverCodeKb() / 1024.0);
  }
  return 0;
}

/// From the start of this process to the end of the first frame of `scene`, in a window.
int FirstFrameChild(const std::string& scene) {
  Game g(true, 1280, 720);
  g.runtime.LoadSceneNow(scene);
  g.Frames(1);
  Figure("firstFrame." + scene, MsSince(g_processStart));
  return 0;
}

/// Each map driven headless by the autopilot: the frame and the visibility pass alone on the same state.
int VisibilityChild() {
  Game g(false, 1280, 720);
  for (auto& m : kMaps) {
    g.runtime.LoadSceneNow(m);
    g.Frames(120);
    double frames = 0, visibility = 0;
    for (int i = 0; i < 300; ++i) {
      auto t0 = Clock::now();
      g.runtime.Frame(1.0f / 60);
      frames += MsSince(t0);
      t0 = Clock::now();
      g.renderer.UpdateVisibility();
      visibility += MsSince(t0);
    }
    Figure("visibilityShare." + m, 100.0 * visibility / frames);
  }
  return 0;
}

/// Every map at 1920x1080 in a window: each frame's time, its 99th percentile per map.
int LargeWindowChild() {
  Game g(true, 1920, 1080);
  std::printf("driver %s\n", g.renderer.window() ? g.renderer.window()->driverName().c_str() : "none");
  for (auto& m : kMaps) {
    g.runtime.LoadSceneNow(m);
    g.Frames(60);
    std::vector<double> ms;
    for (int i = 0; i < 400; ++i) {
      auto t0 = Clock::now();
      g.runtime.Frame(1.0f / 60);
      ms.push_back(MsSince(t0));
    }
    std::sort(ms.begin(), ms.end());
    Figure("p99." + m, ms[ms.size() * 99 / 100]);
    Figure("median." + m, ms[ms.size() / 2]);
  }
  return 0;
}

// ---- the reference: libpng decoding a sheet written the way the art generator wrote them before
// (Paeth filter, zlib level 4), from memory ----

/// Median ms of decoding the first sheet as it used to be stored; -1 when it cannot be read.
double ReferenceDecodeMs() {
  auto file = artgen::readFile(std::string(SCRAPDRIVE_GENERATED_DIR) + "/art/sheet_0.png");
  std::optional<artgen::Image> sheet = file ? artgen::decodePng(*file) : std::nullopt;
  if (!sheet) return -1;
  const std::vector<std::uint8_t> bytes = artgen::encodePng(*sheet, {.paeth = true, .zlibLevel = 4});
  std::vector<double> ms;
  for (int i = 0; i < 7; ++i) {
    auto t0 = Clock::now();
    SDL_Surface* s = IMG_LoadPNG_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())));
    ms.push_back(MsSince(t0));
    if (s) SDL_FreeSurface(s);
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

// ---- the parent ----

/// Runs this program with --child ARGS and returns its figures by name (empty on failure).
std::map<std::string, double> RunChild(const std::string& args) {
  std::map<std::string, double> out;
  std::string cmd = "/proc/" + std::to_string(getpid()) + "/exe --child " + args;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char line[512];
  while (std::fgets(line, sizeof line, p)) {
    char name[256];
    double value = 0;
    if (std::sscanf(line, "figure %255s %lf", name, &value) == 2)
      out[name] = value;
    else if (std::strncmp(line, "driver ", 7) == 0)
      std::printf("  (%.*s)\n", static_cast<int>(std::strlen(line) - 1), line);
  }
  int status = pclose(p);
  if (status != 0) {
    std::printf("  child \"%s\" failed (status %d)\n", args.c_str(), status);
    out.clear();
  }
  return out;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// What a scene's start cost before the sheets were loaded by scene, in reference decodes: 362-379 ms
// from start to the first frame of a map against a reference decode of 28.2 ms in the same run, about
// 13.1 decodes (every sheet of the game decoded at start-up). The budget is 40 % of that.
constexpr double kStartDecodesBefore = 13.1;
constexpr double kStartShare = 0.40;

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) {
    std::string mode = argv[2];
    try {
      if (mode == "window-session") return SessionChild(true);
      if (mode == "headless-session") return SessionChild(false);
      if (mode == "first-frame" && argc >= 4) return FirstFrameChild(argv[3]);
      if (mode == "visibility") return VisibilityChild();
      if (mode == "large-window") return LargeWindowChild();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "bench_scenes: %s\n", e.what());
      return 1;
    }
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::optional<scrapdrive::testing::VirtualDisplay> display;
  if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) {
    display.emplace(1920, 1080);
    if (!display->ok()) {
      std::printf("could not start Xvfb\n");
      return 1;
    }
  }
  bench::Budgets budgets;
  bool complete = true;

  auto session = [&](const char* mode, const char* what, double limit) {
    auto f = RunChild(mode);
    if (f.empty()) {
      complete = false;
      return;
    }
    const bool window = std::strcmp(mode, "window-session") == 0;
    // By load index (the names sort by it only below 10).
    auto at = [&](const char* kind, int i, std::string* scene) -> std::optional<double> {
      const std::string prefix = std::string(kind) + "." + std::to_string(i) + ".";
      for (auto& [name, mb] : f)
        if (name.rfind(prefix, 0) == 0) {
          if (scene) *scene = name.substr(prefix.size());
          return mb;
        }
      return std::nullopt;
    };
    std::printf("%s: resident MB after each scene%s:", what, window ? " (of it the GL driver's code)" : "");
    double peak = 0, peakOwn = 0, growth = -100;
    std::map<std::string, double> firstVisit;
    for (int i = 0;; ++i) {
      std::string scene;
      auto mb = at("rss", i, &scene);
      if (!mb) break;
      const double driver = at("driver", i, nullptr).value_or(0);
      std::printf(window ? " %s %.0f (%.0f)" : " %s %.0f", scene.c_str(), *mb, driver);
      peak = std::max(peak, *mb);
      peakOwn = std::max(peakOwn, *mb - driver);
      // Flat: a scene's second visit against its first. The process's first scene is left out: its
      // first visit comes before any level has filled the caches that last a run (templates, fonts,
      // the driver's compiled shaders).
      if (i == 0) continue;
      auto [it, first] = firstVisit.emplace(scene, *mb);
      if (!first) growth = std::max(growth, 100.0 * (*mb / it->second - 1));
    }
    std::printf("\n");
    if (window) {
      std::printf("  most in any scene, all pages: %.0f MB\n", peak);
      // The budget is for the game's own memory: a software GL driver's program is tens of megabytes
      // of code pages a device's GPU driver does not bring.
      budgets.AtMost(std::string(what) + ", most in any scene, less the GL driver's code", peakOwn, limit,
                     "MB");
      budgets.AtMost(std::string(what) + ", a scene's second visit over its first", growth, 5, "%");
    } else {
      budgets.AtMost(std::string(what) + ", most in any scene", peak, limit, "MB");
    }
  };
  session("window-session", "window 1280x720", 150);
  session("headless-session", "headless", 60);

  const double reference = ReferenceDecodeMs();
  std::printf("start to the end of the first frame (window 1280x720), median of 3 starts:\n");
  std::printf("  reference: libpng decodes one 2048x1024 sheet stored as before (Paeth, zlib 4) in %.1f ms\n",
              reference);
  for (const std::string scene : {"Garage", "Map_1", "Map_2", "Map_3", "Map_4", "Map_5", "Map_6"}) {
    std::vector<double> ms;
    for (int k = 0; k < 3; ++k) {
      auto f = RunChild("first-frame " + scene);
      if (f.count("firstFrame." + scene)) ms.push_back(f["firstFrame." + scene]);
    }
    if (ms.empty() || reference <= 0) {
      complete = false;
      continue;
    }
    double m = Median(ms);
    budgets.AtMost(
        scene + " start to first frame, in reference decodes (" + std::to_string(int(m + 0.5)) + " ms)",
        m / reference, kStartShare * kStartDecodesBefore, "decodes");
  }

  if (auto f = RunChild("visibility"); !f.empty()) {
    double worst = 0;
    std::printf("headless autopilot frame, share of the visibility pass:");
    for (auto& [name, v] : f) {
      std::printf(" %s %.1f%%", name.substr(name.find('.') + 1).c_str(), v);
      worst = std::max(worst, v);
    }
    std::printf("\n");
    budgets.AtMost("visibility pass, largest share of a headless frame", worst, 5, "%");
  } else {
    complete = false;
  }

  if (auto f = RunChild("large-window"); !f.empty()) {
    double worst = 0;
    std::printf("window 1920x1080, vsync off, frame p99 (median) per map:");
    for (auto& m : kMaps) {
      std::printf(" %s %.1f (%.1f) ms", m.c_str(), f["p99." + m], f["median." + m]);
      worst = std::max(worst, f["p99." + m]);
    }
    std::printf("\n");
    budgets.AtMost("1920x1080 frame p99 on the busiest map", worst, 16.7, "ms");
  } else {
    complete = false;
  }
  display.reset();
  budgets.Holds("every measurement ran", complete, complete ? "all children finished" : "a child failed");
  return budgets.ExitCode();
}
