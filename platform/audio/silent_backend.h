#pragma once
// A backend without a device, for headless runs and --mute.

#include <vector>

#include "platform/audio/backend.h"

namespace platform {

/// Plays nothing but keeps every voice's play position: each Update advances it by the frame's
/// unscaled time times the voice's pitch, never by the wall clock. So is-playing, clip ends and
/// loops behave as with OpenAL and headless runs repeat exactly.
class SilentBackend final : public AudioBackend {
 public:
  std::string_view Name() const override { return "silent"; }
  int Open(const AudioSettings& settings) override;
  void Start(int voice, std::shared_ptr<const SoundClip> clip, const VoiceParams& params) override;
  void Stop(int voice) override;
  void Set(int voice, const VoiceParams& params) override;
  bool IsPlaying(int voice) const override;
  float Offset(int voice) const override;
  void SetListener(Vec2) override {}
  void Update(float unscaledDt) override;

 private:
  struct Voice {
    std::shared_ptr<const SoundClip> clip;
    VoiceParams params;
    double offset = 0;  // seconds of clip time
  };
  bool Valid(int voice) const { return voice >= 0 && voice < static_cast<int>(voices_.size()); }
  std::vector<Voice> voices_;
};

}  // namespace platform
