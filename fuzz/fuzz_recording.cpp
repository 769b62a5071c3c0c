// Recordings and pose tracks (the ghosts' files): both are read from disk, so both must refuse what
// they cannot read with a RecordingError, never crash or allocate without bound. A recording that
// decodes must survive a round trip unchanged, and so must every ghost file it carries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/src/ghost.h"
#include "app/src/replay.h"

namespace {

void CheckPoseTrack(const std::vector<std::uint8_t>& bytes) {
  app::PoseTrack track;
  try {
    track = app::DecodePoseTrack(bytes);
  } catch (const app::RecordingError&) {
    return;
  }
  if (!track.parts.empty() && track.sampleCount() > 0) track.At(0, 1e9);  // held at the end
  if (app::DecodePoseTrack(app::EncodePoseTrack(track)).poses.size() != track.poses.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  CheckPoseTrack(bytes);
  app::Recording recording;
  try {
    recording = app::DecodeRecording(bytes);
  } catch (const app::RecordingError&) {
    return 0;  // refused with a reason: fine
  }
  recording.frameCount();
  if (!(app::DecodeRecording(app::EncodeRecording(recording)) == recording)) std::abort();
  for (const auto& ghost : recording.ghosts)
    if (!ghost.empty()) CheckPoseTrack(ghost);
  return 0;
}
