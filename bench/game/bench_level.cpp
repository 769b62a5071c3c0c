// A whole level without rasterizing: the autopilot drives Map_1 headless, and the game time it covers is
// compared with the wall time it took.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/src/game_app.h"
#include "app/src/options.h"

int main() {
  auto dir = std::filesystem::temp_directory_path() / "scrapdrive_bench_level";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  app::Options o;
  o.scene = "Map_1";
  o.headless = true;
  o.autopilot = true;
  o.seconds = 120;
  o.save = (dir / "save.db").string();
  o.report = (dir / "report.json").string();
  auto t0 = std::chrono::steady_clock::now();
  int status = app::Run(o);
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (status != 0) {
    std::printf("the run failed with status %d\n", status);
    return 1;
  }
  std::ifstream in(o.report);
  nlohmann::json report = nlohmann::json::parse(in);
  double frameTime = report["frames"].get<double>() * o.frameDt;
  std::printf("Map_1 autopilot run: %lld frames, %.1f s of frame time, %.1f s of game time, %.2f s wall\n",
              report["frames"].get<long long>(), frameTime, report["gameTime"].get<double>(), wall);
  std::printf("  finish reached: %s; frame median %.3f ms, p99 %.3f ms; physics step median %.3f ms\n",
              report.value("level", nlohmann::json::object()).value("resultShown", false) ? "yes" : "no",
              report["perf"]["frameMs"]["median"].get<double>(), report["perf"]["frameMs"]["p99"].get<double>(),
              report["perf"]["physicsMs"]["median"].get<double>());
  double speedup = frameTime / wall;
  std::printf("  %.1f x faster than real time (budget >= 25 x): %s\n", speedup, speedup >= 25 ? "PASS" : "FAIL");
  return 0;
}
