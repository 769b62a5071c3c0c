// Recordings, with the pose tracks they carry (their own drive's and the ghosts'), are read from disk:
// what cannot be read must be refused with a RecordingError, never crash or allocate without bound.
// A recording that decodes must survive a round trip unchanged, and its tracks must interpolate.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/src/replay.h"

namespace {

void Interpolate(const app::PoseTrack& track) {
  if (track.sampleCount() == 0) return;
  for (std::size_t part = 0; part < track.parts.size(); ++part) {
    track.At(part, -1);
    track.At(part, app::PoseTrack::kStep * 0.5);
    track.At(part, 1e9);  // held at the end
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  app::Recording recording;
  try {
    recording = app::DecodeRecording(bytes);
  } catch (const app::RecordingError&) {
    return 0;  // refused with a reason: fine
  }
  recording.frameCount();
  if (!(app::DecodeRecording(app::EncodeRecording(recording)) == recording)) std::abort();
  if (recording.track) Interpolate(*recording.track);
  for (const auto& ghost : recording.ghosts)
    if (ghost) Interpolate(*ghost);
  return 0;
}
