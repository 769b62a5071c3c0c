#include "app/src/scene_stats.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "game/world/world_types.h"
#include "platform/core/scene.h"
#include "platform/core/types.h"

namespace app {
namespace {

// Sampling every frame would cost a walk of the scene per frame; counts that matter here live for
// many frames.
constexpr long long kSampleEvery = 5;

// Every count of the world report is a whole number.
void Flatten(const platform::Json& j, const std::string& prefix, std::map<std::string, long long>& out) {
  if (j.is_number()) {
    out[prefix] = std::llround(j.get<double>());
  } else if (j.is_object()) {
    for (auto& [key, value] : j.items()) Flatten(value, prefix + "." + key, out);
  }
}

}  // namespace

long long ResidentKb() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return -1;
  long long size = 0, resident = 0;
  const bool read = std::fscanf(f, "%lld %lld", &size, &resident) == 2;
  std::fclose(f);
  const long page = ::sysconf(_SC_PAGESIZE);
  return read && page > 0 ? resident * (page / 1024) : -1;
}

SceneStats::SceneStats(const std::filesystem::path& file, const platform::PhysicsWorld& physics,
                       const platform::AudioSystem& audio)
    : out_(file), physics_(physics), audio_(audio) {
  if (!out_) throw std::runtime_error("cannot write the scene statistics to " + file.string());
}

SceneStats::~SceneStats() { Finish(); }

SceneStats::Counts SceneStats::Sample() const {
  Counts c;
  c["bodies"] = physics_.bodyCount();
  c["contacts"] = physics_.contactCount();
  c["soundsPlaying"] = audio_.PlayingCount();
  Flatten(game::DumpWorld(), "world", c);
  return c;
}

void SceneStats::OnSceneLoaded(platform::Scene& scene) {
  if (open_) WriteLine();
  open_ = true;
  ++loads_;
  frames_ = 0;
  scene_ = scene.name();
  residentKb_ = ResidentKb();
  atLoad_ = Sample();
  peak_ = atLoad_;
}

void SceneStats::OnFrameEnd() {
  if (!open_) return;
  ++frames_;
  // The frame before a load is the scene's last: sampled too, so what piled up at the end shows.
  const bool leaving = platform::Runtime::Current() && platform::Runtime::Current()->loadPending();
  if (frames_ % kSampleEvery != 0 && !leaving) return;
  for (auto& [key, value] : Sample()) {
    auto [it, added] = peak_.emplace(key, value);
    if (!added) it->second = std::max(it->second, value);
  }
}

void SceneStats::Finish() {
  if (!open_) return;
  WriteLine();
  open_ = false;
}

void SceneStats::WriteLine() {
  platform::Json line = {
      {"load", loads_},    {"scene", scene_},
      {"frames", frames_}, {"residentKb", residentKb_ < 0 ? platform::Json() : platform::Json(residentKb_)},
      {"atLoad", atLoad_}, {"peak", peak_}};
  out_ << line.dump() << "\n" << std::flush;
}

}  // namespace app
