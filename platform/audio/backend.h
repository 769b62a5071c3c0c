#pragma once
// The sound output behind AudioSystem: a fixed set of voices, each playing one clip.
// Implementations: OpenAlBackend (a device or the loopback device) and SilentBackend.

#include <memory>
#include <string_view>

#include "platform/audio/sound_clip.h"
#include "platform/core/math.h"

namespace platform {

/// How sounds are heard; shared by AudioSystem and its backend.
struct AudioSettings {
  /// Voices: how many sounds can be heard at once. When they run out the least important yields.
  int voices = 32;
  /// Positional sounds play at full volume up to this distance from the listener (units)...
  float referenceDistance = 4.0f;
  /// ...then fall off as referenceDistance / (referenceDistance + rolloff * (d - referenceDistance)),
  /// with d clamped to maxDistance (beyond it a sound stays at its quietest, never silent).
  float maxDistance = 80.0f;
  float rolloff = 1.0f;
  /// The gain of the whole mix. Each clip peaks near full scale, so the mix is turned down a little
  /// to leave room for several at once; the output limiter takes what still passes.
  float masterGain = 0.85f;
};

/// The distance gain of a positional sound `distance` units from the listener (inverse
/// distance, clamped; the same law OpenAL's AL_INVERSE_DISTANCE_CLAMPED applies). 0..1.
float DistanceGain(const AudioSettings& settings, float distance);

/// What a voice plays with; the backend applies it as given (AudioSystem clamps the values).
struct VoiceParams {
  bool loop = false;
  float pitch = 1.0f;  ///< playback rate factor, >= 0
  float gain = 1.0f;   ///< 0..1
  bool positional = false;
  Vec2 position{};  ///< world position of a positional sound (depth is ignored)
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual std::string_view Name() const = 0;

  /// Prepares settings.voices voices (indices 0..n-1) and the distance law. Returns how many
  /// voices it could make (0 when the backend cannot play at all). Called once, before any other call.
  virtual int Open(const AudioSettings& settings) = 0;

  /// Starts `clip` from its beginning on `voice`, replacing what it played. `clip` is never empty.
  virtual void Start(int voice, std::shared_ptr<const SoundClip> clip, const VoiceParams& params) = 0;
  /// Stops the voice at once and lets go of its clip.
  virtual void Stop(int voice) = 0;
  /// Changes the parameters of what the voice plays, without restarting it.
  virtual void Set(int voice, const VoiceParams& params) = 0;
  /// True from Start until Stop or, for a one-shot, until its clip has been played through.
  virtual bool IsPlaying(int voice) const = 0;
  /// The play position in seconds of clip time (0 when not playing).
  virtual float Offset(int voice) const = 0;

  virtual void SetListener(Vec2 position) = 0;

  /// Called once per engine frame with the unscaled frame time. Backends that keep their own
  /// clock advance it here; all of them release clips of voices that ended.
  virtual void Update(float unscaledDt) = 0;
};

}  // namespace platform
