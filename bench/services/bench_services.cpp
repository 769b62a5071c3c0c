// Store writes with their save (one durable SQLite transaction each) and curve evaluation.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/curve/curve.h"
#include "platform/store/store.h"

namespace {

std::filesystem::path TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/scrapdrive-bench-XXXXXX";
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

// One accessor write as the game does it: set a key, then save at once. Arg: keys written per save.
void BM_StoreWriteAndSave(benchmark::State& state) {
  const auto dir = TempDir();
  {
    platform::Store store(dir / "save.db");
    const int keys = static_cast<int>(state.range(0));
    int value = 0;
    for (auto _ : state) {
      for (int k = 0; k < keys; ++k) store.SetInt("stage" + std::to_string(k), ++value);
      store.SetString("maps", "0*1*0;0*0*0;" + std::to_string(value));
      store.Save();
    }
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StoreWriteAndSave)->Arg(1)->Arg(16)->Unit(benchmark::kMicrosecond);

// A tuning curve of the usual size, evaluated across its range and beyond both ends.
void BM_CurveEvaluate(benchmark::State& state) {
  platform::Curve curve = platform::CurveFromJson(nlohmann::json::parse(
      R"({"keys": [[0, 0], [0.5, 0.2], [1, 0.6], [2, 1], [3, 1.3], [5, 1.5], [8, 1.6], [12, 1.65]],
          "extrapolate": "linear"})"));
  float t = -1.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(curve.Evaluate(t));
    t += 0.013f;
    if (t > 14.0f) t = -1.0f;
  }
}
BENCHMARK(BM_CurveEvaluate);

}  // namespace

BENCHMARK_MAIN();
