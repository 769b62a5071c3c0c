// The enemies' cost on the shipped levels, in-process with the game's own content. Every map is driven by
// the autopilot from start to result, with the stages a player reaching it has: per fixed step it records
// the awake bodies, the time inside Box2D's step and the whole fixed step; the run's game time against its
// wall time is the headless speed. Then the worst moment: on Map_1, as the car comes over the big hill
// into the third field, 24 shipped figures (zombies and troopers, from their templates, through the
// game's components) are placed in front of it, the zombies downed where they stand (every limb a loose
// body), the troopers standing and firing; the car drives into the pile, the limbs bleed and roll. Over
// the pile's busiest steps the whole fixed step is held against the Box2D step of the same world.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/common/prefs.h"
#include "game/enemies/enemy.h"
#include "game/enemies/trooper.h"
#include "game/game_types.h"
#include "game/host/pelvanto_adapter.h"
#include "game/level/autopilot.h"
#include "game/level/ui.h"
#include "game/progress/progress.h"
#include "game/vehicle/car.h"
#include "game/world/world_types.h"
#include "game_process.h"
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

namespace {

using bench::Median;
using bench::StepProbe;

struct MapRun {
  const char* scene;
  int engine, transmission, fuel, stabs;  // the stages a player reaching the map has
};

struct Worst {
  std::size_t steps = 0;
  int awakeFrom = 0;
  double box2d = 0, whole = 0, ratio = 0;
};

/// The busiest 1% of `steps` (at least 25): medians of the Box2D step, the whole step and their ratio.
Worst WorstMoment(const std::vector<StepProbe::Step>& steps) {
  std::vector<std::size_t> order(steps.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return steps[a].awake > steps[b].awake; });
  Worst w;
  w.steps = std::min(order.size(), std::max<std::size_t>(25, order.size() / 100));
  std::vector<double> box2d, whole, ratio;
  for (std::size_t k = 0; k < w.steps; ++k) {
    const auto& s = steps[order[k]];
    box2d.push_back(s.box2dMs);
    whole.push_back(s.wholeMs);
    if (s.box2dMs > 0) ratio.push_back(s.wholeMs / s.box2dMs);
  }
  w.awakeFrom = w.steps ? steps[order[w.steps - 1]].awake : 0;
  w.box2d = Median(box2d);
  w.whole = Median(whole);
  w.ratio = Median(ratio);
  return w;
}

}  // namespace

int main() {
  std::unique_ptr<bench::GameProcess> process;
  try {
    process = std::make_unique<bench::GameProcess>("scrapdrive_bench_enemies");
  } catch (const std::exception& e) {
    std::printf("%s\n", e.what());
    return 1;
  }
  platform::Runtime& runtime = process->runtime;
  bench::StepProbe& probe = process->probe;
  platform::ContentLibrary& content = process->content;
  bool pass = true;
  {
    auto result = []() -> std::string {
      if (!(game::UI::ui && game::UI::ui->resultShown())) return "no result";
      return game::UI::ui->txtMessage ? game::UI::ui->txtMessage->text : "";
    };

    // Every shipped map, start to result.
    const MapRun maps[] = {{"Map_1", 0, 0, 0, 0}, {"Map_2", 2, 3, 8, 2}, {"Map_3", 4, 5, 8, 4},
                           {"Map_4", 4, 4, 4, 4}, {"Map_5", 4, 4, 4, 4}, {"Map_6", 4, 4, 4, 4}};
    int peakAll = 0;
    double slowest = 1e9;
    for (const MapRun& m : maps) {
      game::WriteStage("Car_1", game::PartName::Engine, m.engine);
      game::WriteStage("Car_1", game::PartName::Transmission, m.transmission);
      game::WriteStage("Car_1", game::PartName::FuelTank, m.fuel);
      game::WriteStage("Car_1", game::PartName::Stabs, m.stabs);
      runtime.LoadSceneNow(m.scene);
      probe.steps.clear();
      const double start = platform::Time::now;
      const auto wallStart = std::chrono::steady_clock::now();
      for (int frame = 0; frame < 60 * 250 && !(game::UI::ui && game::UI::ui->resultShown()); ++frame)
        runtime.Frame(1.0f / 60);
      const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
      const double gameTime = platform::Time::now - start;
      int peak = 0;
      for (auto& s : probe.steps) peak = std::max(peak, s.awake);
      Worst w = WorstMoment(probe.steps);
      const double speed = wall > 0 ? gameTime / wall : 0;
      peakAll = std::max(peakAll, peak);
      slowest = std::min(slowest, speed);
      std::printf(
          "%s autopilot run: %.1f s of game time in %.2f s of wall time (%.0fx real time), \"%s\"; peak "
          "awake "
          "bodies %d; worst %zu steps (%d+ awake): Box2D %.3f ms, whole %.3f ms, ratio %.2f\n",
          m.scene, gameTime, wall, speed, result().c_str(), peak, w.steps, w.awakeFrom, w.box2d, w.whole,
          w.ratio);
    }
    std::printf("  peak awake bodies over every map %d (budget <= 1000): %s\n", peakAll,
                peakAll <= 1000 ? "PASS" : "FAIL");
    std::printf("  slowest headless autopilot run %.0fx real time (budget >= 25x): %s\n", slowest,
                slowest >= 25 ? "PASS" : "FAIL");
    pass = pass && peakAll <= 1000 && slowest >= 25;

    // The worst moment: a pile of figures dropped in front of the car on Map_1.
    game::WriteStage("Car_1", game::PartName::Engine, 0);
    game::WriteStage("Car_1", game::PartName::Transmission, 0);
    game::WriteStage("Car_1", game::PartName::FuelTank, 0);
    game::WriteStage("Car_1", game::PartName::Stabs, 0);
    runtime.LoadSceneNow("Map_1");
    probe.steps.clear();
    int frame = 0;
    auto carX = [] {
      game::Car* car = platform::FindFirst<game::Car>();
      return car && car->corpus ? car->corpus->position().x : 0.0f;
    };
    while (frame < 60 * 60 && carX() < 280) {
      runtime.Frame(1.0f / 60);
      ++frame;
    }
    game::Car* car = platform::FindFirst<game::Car>();
    if (!car || !car->corpus) {
      std::printf("the car never reached the first field\n");
      return 1;
    }
    const platform::Vec2 at = car->corpus->position();
    const platform::SceneObject& zombie = content.Template("Zombie");
    const platform::SceneObject& trooper = content.Template("Trooper");
    std::vector<platform::Ref<platform::SceneObject>> pileObjects;
    for (int row = 0; row < 3; ++row)
      for (int k = 0; k < 8; ++k)
        if (platform::SceneObject* o =
                platform::Instantiate(k % 4 == 3 ? trooper : zombie,
                                      platform::Vec3{at.x + 5 + 1.5f * k, at.y + 0.5f + 2.2f * row, 0}, 0.0f))
          pileObjects.emplace_back(o);
    runtime.Frame(1.0f / 60);
    // The zombies downed where they stand (every limb a loose body), the troopers standing and firing.
    int figures = 0;
    for (auto& o : pileObjects)
      if (o)
        if (auto* enemy = o->Get<game::Enemy>(); enemy && !o->Get<game::EnemyTrooper>()) {
          enemy->Destruction();
          ++figures;
        }
    const std::size_t pileFrom = probe.steps.size();
    // Six seconds of the pile, and what it holds at its height.
    int peak = 0, bloodPeak = 0, bulletsPeak = 0;
    for (int i = 0; i < 60 * 6; ++i) {
      runtime.Frame(1.0f / 60);
      const platform::Json world = game::DumpWorld();
      if (world.is_object()) {
        bloodPeak = std::max(bloodPeak, world.value("bloodActive", 0));
        bulletsPeak = std::max(bulletsPeak, world.value("bulletsActive", 0));
      }
    }
    std::vector<StepProbe::Step> pile(probe.steps.begin() + static_cast<long>(pileFrom), probe.steps.end());
    for (auto& s : pile) peak = std::max(peak, s.awake);
    Worst w = WorstMoment(pile);
    const game::UI* level = game::UI::ui.get();
    std::printf(
        "Map_1 pile: %d downed zombies and %d troopers in front of the car at x = %.0f; over 6 s: "
        "peak "
        "awake bodies %d, blood drops up to %d, trooper bullets up to %d, damaged parts %d\n",
        figures, static_cast<int>(pileObjects.size()) - figures, at.x, peak, bloodPeak, bulletsPeak,
        level ? level->countDamagedPart : 0);
    std::printf(
        "  worst %zu steps (%d+ awake bodies): Box2D step median %.3f ms, whole fixed step median %.3f ms\n",
        w.steps, w.awakeFrom, w.box2d, w.whole);
    std::printf("  whole fixed step / Box2D step at the worst moment: median %.2f (budget <= 1.5): %s\n",
                w.ratio, w.ratio <= 1.5 ? "PASS" : "FAIL");
    pass = pass && w.ratio <= 1.5;
  }
  game::SetHost(nullptr);
  game::SetPrefs(nullptr);
  return pass ? 0 : 1;
}
