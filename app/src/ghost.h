#pragma once
// Ghost races: each level drive samples the car's pose track (its root and every direct child with a
// body, at a fixed rate of level time), which the drive's recording carries (app/src/drives.h keeps
// the recordings beside the save); the best finished drive of a map comes back in the next drive of
// that map as a translucent car that follows its recording's track. The ghost has no colliders and no
// behaviours: it never touches the simulation or the progress.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/src/replay.h"
#include "platform/core/handle.h"
#include "platform/core/runtime.h"
#include "platform/core/types.h"

namespace platform {
class SceneObject;
class Text;
}  // namespace platform

namespace app {

/// The folder of a save's drives: "<save>-drives" beside it.
std::filesystem::path DrivesFolder(const std::filesystem::path& savePath);

class GhostRace : public platform::Subsystem {
 public:
  /// Reads the best drives from `folder`; shows them when `show`.
  GhostRace(std::filesystem::path folder, bool show) : folder_(std::move(folder)), show_(show) {}
  ~GhostRace() override;
  /// Whether the next level shows its best drive (the level running now keeps what it has).
  void SetShow(bool show) { show_ = show; }
  bool show() const { return show_; }

  void OnSceneLoaded(platform::Scene&) override;
  /// Samples the car and moves the ghost (after the frame's updates, before the camera).
  void OnCamera() override;

  /// A replay's ghosts: the best drives' tracks as the recorded run read them, in order; from then on
  /// nothing is read from the folder.
  void UseRecorded(std::vector<std::optional<PoseTrack>> tracks) {
    recorded_ = std::move(tracks);
    replaying_ = true;
  }
  /// The best drives' tracks read so far, one per level drive, in order (none: the map had no best
  /// finished drive, or its recording could not be read).
  const std::vector<std::optional<PoseTrack>>& tracksRead() const { return read_; }
  /// The level drive's own track so far (finished: with its finish time); none before the car's first
  /// frame.
  std::optional<PoseTrack> driven() const;

  /// How many drives so far were a map's new best finished drive.
  int newBests() const { return newBests_; }

  /// For the run report: whether a ghost was shown, its place now and the finish difference.
  platform::Json Dump() const;

 private:
  void Begin();
  void Finish(bool finished);
  void BuildGhost();

  std::filesystem::path folder_;
  bool show_;
  bool inLevel_ = false, begun_ = false, ended_ = false;
  std::string map_;
  double start_ = 0;
  PoseTrack track_, best_;
  bool haveBest_ = false;
  std::vector<platform::Ref<platform::SceneObject>> ghostParts_;
  platform::Ref<platform::Text> differenceText_;
  double difference_ = 0;
  bool shown_ = false, differenceShown_ = false;
  double levelTime_ = 0;
  bool replaying_ = false;
  std::vector<std::optional<PoseTrack>> recorded_, read_;
  std::size_t nextRecorded_ = 0;
  int newBests_ = 0;
};

}  // namespace app
