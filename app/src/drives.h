#pragma once
// Every level drive is recorded on its own: from the level's load to the next scene load (a restart
// starts a new drive) or the end of the run. The drives are kept beside the save, in the ghosts'
// folder: "<map>-last.rec" for the last drive of each map and "<map>-best.rec" for its best finished
// one (the drive whose ghost became the map's best). Each replays with --replay like a whole run's
// recording: it carries the state the run had reached when the level loaded.

#include <filesystem>
#include <functional>
#include <string>

#include "app/src/replay.h"
#include "platform/core/runtime.h"

namespace app {

class GhostRace;
class ReplaySession;

/// `<folder>/<map>-last.rec` or `<folder>/<map>-best.rec`.
std::filesystem::path DriveFile(const std::filesystem::path& folder, const std::string& map, bool best);

/// What a recording made now starts from: the random source, the clocks, the physics step carry and the
/// class-wide values (see Recording::MidRun).
Recording::MidRun CaptureMidRun(const platform::Runtime& runtime);
/// Puts a mid-run start back: call after the runtime exists, before the first scene loads. Throws
/// RecordingError when the class-wide values do not fit this build.
void RestoreMidRun(const Recording::MidRun& start, platform::Runtime& runtime);

class DriveKeeper : public platform::Subsystem {
 public:
  /// `begin` gives what every drive starts from that only the app knows (version, content, language,
  /// view size, saved keys); the keeper adds the scene, the mid-run state and the ghost.
  DriveKeeper(ReplaySession& session, const GhostRace& ghost, std::filesystem::path folder,
              std::function<Recording()> begin)
      : session_(session), ghost_(ghost), folder_(std::move(folder)), begin_(std::move(begin)) {}

  /// Closes the open drive; opens a new one when `name` is a level.
  void OnSceneBuilding(const std::string& name) override;
  /// The run ends: the open drive is kept.
  void Close();

 private:
  void Keep(Recording drive, bool best);

  ReplaySession& session_;
  const GhostRace& ghost_;
  std::filesystem::path folder_;
  std::function<Recording()> begin_;
  std::string map_;
  std::size_t ghostsAtStart_ = 0;
  int bestsAtStart_ = 0;
  bool warned_ = false;
};

}  // namespace app
