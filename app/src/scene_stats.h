#pragma once
// Scene statistics for long runs and soaks (--scene-stats FILE): one JSON line per scene the run
// loaded, written when the run leaves that scene or ends in it:
//
//   {"load": 12, "scene": "Map_1", "frames": 540, "residentKb": 183204,
//    "atLoad": {"bodies": 212, ...}, "peak": {"bodies": 260, ...}}
//
// `load` counts the scene loads of the run from 1; `residentKb` is the process's resident memory
// right after the load (null where the system does not tell); `atLoad` holds the counts right after
// the load and `peak` the most of each while the scene was loaded (sampled every few frames and at
// the last frame before the next load). The counts are the ones that must not grow from load to
// load: physics bodies and contacts, sounds playing, and every number of the level's world report
// (blood effects, obstacle and tower sounds, pool copies, ...) under "world." and its path.

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/audio/audio_system.h"
#include "platform/core/runtime.h"
#include "platform/physics/physics.h"

namespace app {

class SceneStats : public platform::Subsystem {
 public:
  /// Throws std::runtime_error when `file` cannot be written.
  SceneStats(const std::filesystem::path& file, const platform::PhysicsWorld& physics,
             const platform::AudioSystem& audio);
  ~SceneStats() override;

  void OnSceneLoaded(platform::Scene& scene) override;
  void OnFrameEnd() override;
  /// Writes the line of the scene the run ends in; later calls do nothing.
  void Finish();

 private:
  using Counts = std::map<std::string, long long>;
  Counts Sample() const;
  void WriteLine();

  std::ofstream out_;
  const platform::PhysicsWorld& physics_;
  const platform::AudioSystem& audio_;
  bool open_ = false;  // a scene is being watched
  int loads_ = 0;
  long long frames_ = 0;
  std::string scene_;
  long long residentKb_ = -1;
  Counts atLoad_, peak_;
};

/// The process's resident memory in KiB, or -1 where the system does not tell.
long long ResidentKb();

}  // namespace app
