#pragma once
// Ghost races: each level drive leaves a pose track of the car (its root and every direct child with
// a body, sampled at a fixed rate of level time) in a folder beside the save; the best finished drive
// of a map comes back in the next drive of that map as a translucent car that follows the track.
// The ghost has no colliders and no behaviours: it never touches the simulation or the progress.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/runtime.h"
#include "platform/core/types.h"

namespace platform {
class SceneObject;
class Text;
}  // namespace platform

namespace app {

struct PoseTrack {
  /// Level time between samples, seconds.
  static constexpr float kStep = 0.1f;
  std::string map;
  /// Level time at the finish flag; negative for a drive that did not finish.
  float finishTime = -1;
  /// The sampled objects: the car's root first, then its direct children with bodies.
  std::vector<std::string> parts;
  /// Per sample, per part: x, y (metres) and rotation (degrees).
  struct Pose {
    float x = 0, y = 0, rotation = 0;
  };
  std::vector<Pose> poses;

  std::size_t sampleCount() const { return parts.empty() ? 0 : poses.size() / parts.size(); }
  /// The pose of part `part` at level time `t`, interpolated between samples (held at the ends).
  Pose At(std::size_t part, double t) const;
};

/// The file's bytes (magic "SDPT", format 1; see the README).
std::vector<std::uint8_t> EncodePoseTrack(const PoseTrack& track);
/// Throws RecordingError for a file that is not a whole pose track.
PoseTrack DecodePoseTrack(const std::vector<std::uint8_t>& bytes);
/// `<folder>/<map>-best.ghost` and `<folder>/<map>-last.ghost`.
std::filesystem::path GhostFile(const std::filesystem::path& folder, const std::string& map, bool best);
/// The folder of a save's drives: "<save>-drives" beside it.
std::filesystem::path DrivesFolder(const std::filesystem::path& savePath);

class GhostRace : public platform::Subsystem {
 public:
  /// Keeps drives in `folder`; shows the best one when `show`.
  GhostRace(std::filesystem::path folder, bool show) : folder_(std::move(folder)), show_(show) {}
  ~GhostRace() override;
  /// Whether the next level shows its best drive (the level running now keeps what it has).
  void SetShow(bool show) { show_ = show; }
  bool show() const { return show_; }

  void OnSceneLoaded(platform::Scene&) override;
  /// Samples the car and moves the ghost (after the frame's updates, before the camera).
  void OnCamera() override;

  /// A replay's ghosts: the best-drive files as the recorded run read them, in order; from then on
  /// nothing is read from or written to the folder.
  void UseRecorded(std::vector<std::vector<std::uint8_t>> files) {
    recorded_ = std::move(files);
    replaying_ = true;
  }
  /// The best-drive files read so far, in order (empty for a map without one).
  const std::vector<std::vector<std::uint8_t>>& filesRead() const { return read_; }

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
  std::vector<std::vector<std::uint8_t>> recorded_, read_;
  std::size_t nextRecorded_ = 0;
  int newBests_ = 0;
};

}  // namespace app
