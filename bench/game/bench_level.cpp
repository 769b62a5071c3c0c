// Whole levels without rasterizing: the autopilot drives every shipped map headless, through its
// obstacles and towers, and the game time it covers is compared with the wall time it took. The run
// report's peaks show what the destructible world costs the physics.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "app/src/game_app.h"
#include "app/src/options.h"
#include "platform/store/store.h"

namespace {

// One run's setup: the scene to load, which also names the run's temp folder, and the part stages
// that Drive writes into a new save before the game starts.
struct Level {
  const char* scene;
  // The stages a player brings to the level: engine, transmission, fuel tank, stabs.
  int engine, transmission, fuel, stabs;
};

// False means either a failed run or a missed budget; main folds both into the exit status.
bool Drive(const Level& level) {
  auto dir = std::filesystem::temp_directory_path() / (std::string("scrapdrive_bench_level_") + level.scene);
  // Wiping the folder keeps an earlier run's save and report from being read as this one's.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  app::Options o;
  o.scene = level.scene;
  o.headless = true;
  o.autopilot = true;
  o.seconds = 250;
  o.save = (dir / "save.db").string();
  o.report = (dir / "report.json").string();
  {
    // The inner block ends the store's life before app::Run is handed the same save path.
    platform::Store store(o.save);
    store.SetInt("Car_1engine", level.engine);
    store.SetInt("Car_1transmission", level.transmission);
    store.SetInt("Car_1fuel", level.fuel);
    store.SetInt("Car_1stabs", level.stabs);
    store.Save();
  }
  // The wall time spans the whole of app::Run, so start-up and loading count against the speed
  // budget.
  auto t0 = std::chrono::steady_clock::now();
  int status = app::Run(o);
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (status != 0) {
    std::printf("%s: the run failed with status %d\n", level.scene, status);
    return false;
  }
  std::ifstream in(o.report);
  // Parsing throws on absent or broken JSON, which is why the status is checked first.
  nlohmann::json report = nlohmann::json::parse(in);
  // Time covered is frames times the fixed frame length: 6000 frames of 1/60 s would be 100 s.
  double frameTime = report["frames"].get<double>() * o.frameDt;
  const nlohmann::json& perf = report["perf"];
  std::printf("%s autopilot run: %lld frames, %.1f s of frame time, %.1f s of game time, %.2f s wall\n",
              level.scene, report["frames"].get<long long>(), frameTime, report["gameTime"].get<double>(),
              wall);
  std::printf(
      "  finish reached: %s; frame median %.3f ms, p99 %.3f ms; physics step median %.3f ms, p99 %.3f ms\n",
      report.value("level", nlohmann::json::object()).value("resultShown", false) ? "yes" : "no",
      perf["frameMs"]["median"].get<double>(), perf["frameMs"]["p99"].get<double>(),
      perf["physicsMs"]["median"].get<double>(), perf["physicsMs"]["p99"].get<double>());
  if (report.contains("world")) std::printf("  world: %s\n", report["world"].dump().c_str());
  // The peak is optional in the report. Without it the final counts are printed and the body
  // budget counts as met below.
  if (perf.contains("maxAwakeBodies")) {
    int awake = perf["maxAwakeBodies"].get<int>();
    std::printf("  peak bodies %d, peak awake bodies %d (budget <= 600): %s; peak contacts %d\n",
                perf.value("maxBodies", -1), awake, awake <= 600 ? "PASS" : "FAIL",
                perf.value("maxContacts", -1));
  } else {
    std::printf("  bodies %d, awake %d, contacts %d at the end (this report has no peaks)\n",
                perf.value("bodies", -1), perf.value("awakeBodies", -1), perf.value("contacts", -1));
  }
  // 100 s of frames run in 4 s of wall time gives 25, which just passes.
  double speedup = frameTime / wall;
  std::printf("  %.1f x faster than real time (budget >= 25 x): %s\n", speedup,
              speedup >= 25 ? "PASS" : "FAIL");
  const bool awakeWithin = !perf.contains("maxAwakeBodies") || perf["maxAwakeBodies"].get<int>() <= 600;
  return awakeWithin && speedup >= 25;
}

}  // namespace

int main() {
  const Level levels[] = {{"Map_1", 0, 0, 0, 0}, {"Map_2", 2, 3, 8, 2}, {"Map_3", 4, 5, 8, 4},
                          {"Map_4", 4, 4, 4, 4}, {"Map_5", 4, 4, 4, 4}, {"Map_6", 4, 4, 4, 4}};
  bool ok = true;
  // &= does not short-circuit, so the remaining maps are still driven after one fails.
  for (const Level& level : levels) ok &= Drive(level);
  return ok ? 0 : 1;
}
