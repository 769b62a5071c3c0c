#include "app/src/drives.h"

#include <system_error>

#include "app/src/ghost.h"
#include "app/src/replay_session.h"
#include "platform/core/class_state.h"
#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/time.h"

namespace app {

namespace {
bool IsLevel(const std::string& scene) { return scene.rfind("Map_", 0) == 0; }
}  // namespace

std::filesystem::path DriveFile(const std::filesystem::path& folder, const std::string& map, bool best) {
  return folder / (map + (best ? "-best.rec" : "-last.rec"));
}

Recording::MidRun CaptureMidRun(const platform::Runtime& runtime) {
  using platform::Time;
  Recording::MidRun m;
  m.random = platform::Random::State();
  m.now = Time::now;
  m.fixedNow = Time::fixedNow;
  m.realNow = Time::realNow;
  m.carry = runtime.fixedStepCarry();
  m.scale = Time::scale;
  m.fixedStep = Time::fixedStep;
  m.delta = Time::delta;
  m.unscaledDelta = Time::unscaledDelta;
  m.frameCount = Time::frameCount;
  m.classState = platform::ClassState::SaveCarried().dump();
  // A key held through the load drives the level from its first frame (a gas key held in the garage).
  for (platform::Key k : platform::Keyboard::HeldKeys()) m.heldKeys.push_back(static_cast<int>(k));
  return m;
}

void RestoreMidRun(const Recording::MidRun& m, platform::Runtime& runtime) {
  using platform::Time;
  platform::Random::SetState(m.random);
  Time::now = m.now;
  Time::fixedNow = m.fixedNow;
  Time::realNow = m.realNow;
  runtime.SetFixedStepCarry(m.carry);
  Time::scale = m.scale;
  Time::fixedStep = m.fixedStep;
  Time::delta = m.delta;
  Time::unscaledDelta = m.unscaledDelta;
  Time::frameCount = m.frameCount;
  std::vector<platform::Key> held;
  for (int k : m.heldKeys) held.push_back(static_cast<platform::Key>(k));
  platform::Keyboard::SetHeld(held);
  platform::Json values = platform::Json::parse(m.classState, nullptr, false);
  if (values.is_discarded()) throw RecordingError("damaged (class-wide values are no JSON)");
  try {
    platform::ClassState::LoadCarried(values);
  } catch (const std::invalid_argument& e) {
    throw RecordingError(e.what());
  }
}

void DriveKeeper::OnSceneBuilding(const std::string& name) {
  if (session_.driveOpen()) Close();
  if (!IsLevel(name)) return;
  platform::Runtime* runtime = platform::Runtime::Current();
  if (!runtime) return;
  Recording start = begin_();
  start.scene = name;
  start.midRun = CaptureMidRun(*runtime);
  map_ = name;
  ghostsAtStart_ = ghost_.tracksRead().size();
  bestsAtStart_ = ghost_.newBests();
  session_.StartDrive(std::move(start));
}

void DriveKeeper::Close() {
  std::optional<Recording> drive = session_.EndDrive();
  if (!drive) return;
  // The ghost this drive raced (the level reads it on its first frame) and the drive's own track.
  const auto& read = ghost_.tracksRead();
  drive->ghosts.assign(read.begin() + static_cast<std::ptrdiff_t>(std::min(ghostsAtStart_, read.size())),
                       read.end());
  drive->track = ghost_.driven();
  if (drive->frames.empty()) return;  // loaded and left at once: nothing was driven
  const bool best = ghost_.newBests() > bestsAtStart_;
  Keep(std::move(*drive), best);
}

void DriveKeeper::Keep(Recording drive, bool best) {
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  try {
    WriteRecording(DriveFile(folder_, map_, false), drive);
    if (best) WriteRecording(DriveFile(folder_, map_, true), drive);
  } catch (const RecordingError& e) {
    // A drive that cannot be kept is only a lost recording, never a lost game: said once.
    if (!warned_) platform::Log::Warning(std::string(e.what()) + "; drives are not kept");
    warned_ = true;
  }
}

}  // namespace app
