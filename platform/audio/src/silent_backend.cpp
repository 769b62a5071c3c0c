/*
 * Stands in for a sound device by keeping time only. Each voice holds a clip, its parameters and
 * an offset in seconds that Update advances, and it counts as playing for as long as it holds a
 * clip.
 */
#include "platform/audio/silent_backend.h"

#include <cmath>

namespace platform {

int SilentBackend::Open(const AudioSettings& settings) {
  voices_.assign(settings.voices > 0 ? settings.voices : 0, Voice{});
  return static_cast<int>(voices_.size());
}

void SilentBackend::Start(int voice, std::shared_ptr<const SoundClip> clip, const VoiceParams& params) {
  if (!Valid(voice)) return;
  voices_[voice] = Voice{std::move(clip), params, 0.0};
}

void SilentBackend::Stop(int voice) {
  if (Valid(voice)) voices_[voice] = Voice{};
}

void SilentBackend::Set(int voice, const VoiceParams& params) {
  if (Valid(voice) && voices_[voice].clip) voices_[voice].params = params;
}

bool SilentBackend::IsPlaying(int voice) const { return Valid(voice) && voices_[voice].clip != nullptr; }

float SilentBackend::Offset(int voice) const {
  return IsPlaying(voice) ? static_cast<float>(voices_[voice].offset) : 0.0f;
}

void SilentBackend::Update(float unscaledDt) {
  // Written as a negation so that NaN is turned away along with zero and negative steps.
  if (!(unscaledDt > 0)) return;
  for (auto& v : voices_) {
    if (!v.clip) continue;
    double length = v.clip->Length();
    // Pitch scales playback speed: 0.5 s at pitch 2 moves the offset by 1 s.
    v.offset += static_cast<double>(unscaledDt) * v.params.pitch;
    if (v.offset < length) continue;
    if (v.params.loop && length > 0) {
      // Keeps the overshoot: an offset of 2.3 in a 1 s loop becomes 0.3. The length test above
      // avoids a remainder by zero.
      v.offset = std::fmod(v.offset, length);
    } else {
      v = Voice{};  // a one-shot that has played through
    }
  }
}

}  // namespace platform
