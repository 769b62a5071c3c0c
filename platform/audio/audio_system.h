#pragma once
// The game's sound mixer: owns the backend and a bounded pool of voices. Sounds ask for a voice
// when they start; when none is free the least important sound yields its voice.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/backend.h"
#include "platform/audio/sound_clip.h"

namespace platform {

inline constexpr int kMostImportantPriority = 0;
inline constexpr int kLeastImportantPriority = 256;
inline constexpr int kDefaultPriority = 128;

/// What a sound is, for the player's volume of each kind (AudioSystem::SetCategoryGain).
enum class SoundCategory { Effects, Engine };
inline constexpr int kSoundCategories = 2;

/// How a sound starts. Values are clamped on use: pitch to 0..16, volume to 0..1, priority to 0..256.
struct PlayParams {
  bool loop = false;
  float pitch = 1.0f;
  float volume = 1.0f;
  /// 0 is the most important, 256 the least.
  int priority = kDefaultPriority;
  /// A positional sound is attenuated by its distance to the listener (see AudioSettings);
  /// a plain one is heard the same everywhere.
  bool positional = false;
  Vec2 position{};
  SoundCategory category = SoundCategory::Effects;
};

/// Names one started sound. It goes stale when the sound ends, is stopped or yields its voice;
/// every operation on a stale or empty handle does nothing (IsPlaying answers false).
struct SoundHandle {
  uint32_t slot = 0;  // voice index + 1; 0 = no sound
  uint32_t generation = 0;
  explicit operator bool() const { return slot != 0; }
  bool operator==(const SoundHandle&) const = default;
};

class AudioSystem {
 public:
  /// Takes the backend and opens its voices. A backend that can open no voice is replaced by
  /// a SilentBackend (with a warning), so the game always has its voice pool.
  explicit AudioSystem(std::unique_ptr<AudioBackend> backend, AudioSettings settings = {});
  ~AudioSystem();
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  /// Starts `clip` from its beginning. Returns an empty handle, playing nothing, when the clip
  /// is null or empty, or when every voice is busy with a more important sound.
  ///
  /// Which sound yields when all voices are busy: the playing sound with the largest priority
  /// number; among equals the quietest (volume times distance gain at the listener); among
  /// those the one started first. It yields only if its priority number is greater than or
  /// equal to the newcomer's, so a new sound beats an old one of the same importance.
  /// A sound that yields stops for good (its handle goes stale); it does not come back.
  SoundHandle Play(std::shared_ptr<const SoundClip> clip, const PlayParams& params = {});

  void Stop(SoundHandle sound);
  void StopAll();
  /// True while the sound plays: until it is stopped, yields, or a one-shot has played through.
  /// The end of a clip is seen at the next Update: between two Updates the answers about a sound
  /// (IsPlaying, Params, PlayingCount) agree, though a device mixes on its own thread meanwhile.
  bool IsPlaying(SoundHandle sound) const;
  /// Play position in seconds of clip time; 0 when not playing.
  float Offset(SoundHandle sound) const;

  void SetPitch(SoundHandle sound, float pitch);
  void SetVolume(SoundHandle sound, float volume);
  void SetPriority(SoundHandle sound, int priority);
  void SetLoop(SoundHandle sound, bool loop);
  void SetPosition(SoundHandle sound, Vec2 position);
  void SetCategory(SoundHandle sound, SoundCategory category);
  /// The current parameters of a playing sound (clamped values), or nothing; never nothing for a
  /// sound IsPlaying answered true for since the last Update.
  const PlayParams* Params(SoundHandle sound) const;

  /// The player's volume of a kind of sound, 0..1 (clamped; 1 at start). It scales what each sound's
  /// own volume gives, after it, so code that sets a sound's volume every frame keeps doing so and the
  /// player's setting still holds; Params reports the sound's own volume.
  void SetCategoryGain(SoundCategory category, float gain);
  float CategoryGain(SoundCategory category) const;
  /// Silences every sound while set (the window is hidden) without stopping any.
  void SetMuted(bool muted);
  bool muted() const { return muted_; }

  void SetListener(Vec2 position);
  Vec2 Listener() const { return listener_; }

  /// Once per frame with the engine's unscaled frame time: advances a clock-keeping backend and
  /// frees the voices of sounds that ended.
  void Update(float unscaledDt);

  /// How many sounds are playing now.
  int PlayingCount() const;
  int VoiceCount() const { return static_cast<int>(voices_.size()); }
  const AudioSettings& Settings() const { return settings_; }
  AudioBackend& Backend() { return *backend_; }
  const AudioBackend& Backend() const { return *backend_; }

 private:
  struct Voice {
    std::shared_ptr<const SoundClip> clip;
    PlayParams params;
    uint32_t generation = 1;
    uint64_t started = 0;  // start order, for "the oldest yields"
    bool busy = false;
  };
  Voice* Find(SoundHandle sound);
  const Voice* Find(SoundHandle sound) const;
  void Free(int index);
  void Push(int index);
  /// Applies `change` to a live sound's parameters, clamps them and sends them to its voice.
  template <class Change>
  void Modify(SoundHandle sound, Change change);
  float AudibleGain(const Voice& v) const;
  VoiceParams ToVoice(const PlayParams& p) const;
  void PushAll();

  std::unique_ptr<AudioBackend> backend_;
  AudioSettings settings_;
  std::vector<Voice> voices_;
  Vec2 listener_{};
  uint64_t startCounter_ = 0;
  float categoryGain_[kSoundCategories] = {1, 1};
  bool muted_ = false;
};

/// The backend for a run: the silent one when `mute` is set, else the default OpenAL device,
/// falling back to the silent one (with a warning) when there is no device.
std::unique_ptr<AudioBackend> MakeAudioBackend(bool mute);

}  // namespace platform
