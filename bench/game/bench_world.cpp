// The destructible world's cost on a real level: Map_2 from the game's own content, driven in-process by
// the autopilot through every obstacle and tower. Per fixed step it records the awake bodies, the time
// inside Box2D's step and the time of the whole fixed step (placing, Box2D, write-back, the game's contact
// and trigger handlers); at the worst moment (the steps with the most awake bodies) the whole step is held
// against the Box2D step of the same world.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/common/prefs.h"
#include "game/game_types.h"
#include "game/host/pelvanto_adapter.h"
#include "game/level/autopilot.h"
#include "game/level/ui.h"
#include "game/progress/progress.h"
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

}  // namespace

int main() {
  std::unique_ptr<bench::GameProcess> process;
  try {
    process = std::make_unique<bench::GameProcess>("scrapdrive_bench_world");
  } catch (const std::exception& e) {
    std::printf("%s\n", e.what());
    return 1;
  }
  platform::Runtime& runtime = process->runtime;
  bool pass = true;
  bench::StepProbe& probe = process->probe;
  game::WriteStage("Car_1", game::PartName::Engine, 2);
  game::WriteStage("Car_1", game::PartName::Transmission, 3);
  game::WriteStage("Car_1", game::PartName::FuelTank, 8);
  game::WriteStage("Car_1", game::PartName::Stabs, 2);
  {
    runtime.LoadSceneNow("Map_2");
    for (int frame = 0; frame < 60 * 200 && !(game::UI::ui && game::UI::ui->resultShown()); ++frame)
      runtime.Frame(1.0f / 60);
    bool finished = game::UI::ui && game::UI::ui->resultShown();
    auto steps = probe.steps;
    int peak = 0;
    for (auto& s : steps) peak = std::max(peak, s.awake);
    // The worst moment: the 1% of steps with the most awake bodies (at least 25 steps).
    std::vector<std::size_t> order(steps.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return steps[a].awake > steps[b].awake; });
    std::size_t worst = std::min(order.size(), std::max<std::size_t>(25, order.size() / 100));
    std::vector<double> box2d, whole, ratio;
    for (std::size_t k = 0; k < worst; ++k) {
      const auto& s = steps[order[k]];
      box2d.push_back(s.box2dMs);
      whole.push_back(s.wholeMs);
      if (s.box2dMs > 0) ratio.push_back(s.wholeMs / s.box2dMs);
    }
    std::string message = finished && game::UI::ui->txtMessage ? game::UI::ui->txtMessage->text : "";
    std::printf(
        "Map_2 in-process autopilot run: %zu fixed steps (%.1f s of game time), result shown: %s \"%s\"\n",
        steps.size(), platform::Time::now, finished ? "yes" : "no", message.c_str());
    std::printf("  peak awake bodies %d (budget <= 600): %s\n", peak, peak <= 600 ? "PASS" : "FAIL");
    pass = pass && peak <= 600;
    std::printf(
        "  worst %zu steps (%d+ awake bodies): Box2D step median %.3f ms, whole fixed step median %.3f ms\n",
        worst, worst ? steps[order[worst - 1]].awake : 0, Median(box2d), Median(whole));
    double r = Median(ratio);
    std::printf("  whole fixed step / Box2D step at the worst moment: median %.2f (budget <= 1.5): %s\n", r,
                r <= 1.5 ? "PASS" : "FAIL");
    pass = pass && r <= 1.5;
  }
  game::SetHost(nullptr);
  game::SetPrefs(nullptr);
  return pass ? 0 : 1;
}
